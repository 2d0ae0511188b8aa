// The one supervisor of assignment jobs, for `batch` and for `set`, which is
// a batch of one: runs one job per device of a checked list, at most a given
// number at once, and tells a progress display what each device is doing as
// the jobs tell it (their stages come through the job's callbacks). It alone
// decides when a job ends: its outcome (one that comes while it is being
// stopped still counts), its time-out, or a stop signal (the end of the
// input is one), which cancels every job and starts no more. A device is
// told done only once its job has finished, and so removed its neighbour
// entry; the watch for its frames is torn down after that, so that nothing
// told waits for it. Every job has finished before `Run` returns.
#pragma once

#include "cli/DeviceList.h"
#include "cli/DeviceSeen.h"
#include "assign/JobServices.h"
#include "assign/Outcome.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using BatchClock = std::chrono::steady_clock;

// What one device of the batch is doing.
struct DeviceState {
    enum class Stage { Queued, Checking, WaitingForDevice, WaitingForNetwork, Done };

    DeviceListRow row;
    Stage stage = Stage::Queued;
    std::optional<Outcome> outcome;  // once Done
    BatchClock::time_point started{};
    BatchClock::time_point ended{};
    // Whether the device showed itself while it was waited for:
    // "device seen: DHCP request, 12:04:31", "device not seen" after a
    // time-out; empty when there is nothing to tell.
    std::string seen;
    // The latest sighting told (the first frame or a change of kind), and
    // the latest frame; none when nothing was seen.
    std::optional<DeviceSighting> sighting;
    std::optional<DeviceSighting> lastFrame;
    // Why frames from the device cannot be watched, when they are to be but
    // cannot; empty otherwise.
    std::string unwatched;
    // Once Done: whether the job finished in time (when not, the outcome
    // is Failed and `jobOutcome` the one it would have had), why it failed
    // where it said, and what the network did over the run.
    bool stopped = true;
    std::optional<Outcome> jobOutcome;
    SetIPFailure failure;
    SetIPNetworkReport network;

    // Seconds from the start to the end, or to `now` while running.
    double Seconds(BatchClock::time_point now) const;
};

// Shows the batch as it goes: called on the running thread after every
// change, each change of stage or sighting on its own, and at least every
// `Tick` while jobs run, where it asks for one.
class BatchProgress {
public:
    static constexpr std::chrono::milliseconds kTick{250};

    virtual ~BatchProgress() = default;
    // How often the display wants to be redrawn while jobs run; none: only
    // when something changes.
    virtual std::optional<std::chrono::milliseconds> Tick() const { return kTick; }
    // `changed` lists the devices whose stage changed since the last call.
    virtual void Update(const std::vector<DeviceState>& devices, const std::vector<size_t>& changed,
                        BatchClock::time_point now) = 0;
};

struct BatchSettings {
    unsigned parallel = 32;     // jobs at once
    bool watchDevices = false;  // whether frames from the devices are watched for
};

class BatchRun {
public:
    // Each row's request carries its own interval and time-out. The jobs
    // and the watches for their devices are handed `services`.
    BatchRun(std::vector<DeviceListRow> rows, BatchSettings settings, const JobServices& services);
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Runs the batch to its end; the devices' final states, in list order.
    // False in `allStopped` when a job's worker did not finish in time.
    std::vector<DeviceState> Run(BatchProgress& progress, bool& allStopped);

    // Cancels the batch; called from any thread, for instance a signal
    // watcher's or the watcher of the end of the input.
    void Interrupt(int signal);
    // The signal that cancelled the batch; 0 if none did.
    int InterruptingSignal();

private:
    struct Running;
    // A job's report, from its own thread: an outcome (none: a stage) or a
    // sighting wakes the loop.
    void Wake();
    // A job's stage or a watch's sighting, from their own threads, kept in
    // the order they came.
    struct Report {
        size_t index;
        std::optional<SetIPStage> stage;
        std::optional<DeviceSighting> sighting;
    };
    void Note(Report report);
    // Tells each report that came since the loop last looked, one by one.
    void TellReports(BatchProgress& progress);
    // The jobs that end now, each with why.
    std::vector<std::pair<size_t, Outcome>> Ending(const std::vector<std::unique_ptr<Running>>& running, int signal,
                                                   BatchClock::time_point now);
    void Finish(Running& running, Outcome outcome, bool& allStopped);

    BatchSettings settings_;
    JobServices services_;
    std::vector<DeviceState> devices_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;  // a job or a watch reported since the loop last looked
    // The reports since the loop last looked.
    std::vector<Report> reports_;
    int signal_ = 0;
};
