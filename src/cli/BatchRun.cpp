/*
 * Runs a batch of assignment jobs, at most settings_.parallel at a time, from one loop in Run on
 * the calling thread. Job callbacks and device watches run on other threads. They only queue
 * reports or set woken_ under mutex_ and then notify changed_. The loop applies those reports to
 * devices_ in TellReports, so only the loop changes device state. Each pass starts queued devices,
 * applies reports, ends jobs that reported, were interrupted or ran out of time, and tells
 * progress. It then sleeps until it is woken or interrupted, a progress tick is due, or the
 * earliest time-out arrives.
 */
#include "cli/BatchRun.h"

#include "assign/AssignmentJob.h"
#include "cli/Commands.h"

#include <algorithm>
#include <memory>

namespace {

// The final return is reached only for a stage value outside the enum.
DeviceState::Stage StageOf(SetIPStage stage) {
    switch (stage) {
        case SetIPStage::Checking: return DeviceState::Stage::Checking;
        case SetIPStage::WaitingForDevice: return DeviceState::Stage::WaitingForDevice;
        case SetIPStage::WaitingForNetwork: return DeviceState::Stage::WaitingForNetwork;
    }
    return DeviceState::Stage::Checking;
}

// Takes a sighting into the device's state; true when that changed it.
bool NoteSighting(DeviceState& device, const DeviceSighting& sighting) {
    // Sightings are compared by their shown text, so one that renders the same text is dropped
    // even if its other fields differ.
    std::string seen = SeenText(sighting);
    if (seen == device.seen) return false;
    device.seen = std::move(seen);
    device.sighting = sighting;
    return true;
}

}  // namespace

// One device's job and the watch for its frames, while it runs.
struct BatchRun::Running {
    size_t index;
    std::unique_ptr<DeviceSeenWatch> watch;
    std::unique_ptr<AssignmentJob> job;
};

// Seconds counts from the start to the end time for a finished device, or to `now` otherwise. A
// device started at t, with now at t+35.2 s, gives 35.2.
double DeviceState::Seconds(BatchClock::time_point now) const {
    if (stage == Stage::Queued) return 0;
    return std::chrono::duration<double>((stage == Stage::Done ? ended : now) - started).count();
}

BatchRun::BatchRun(std::vector<DeviceListRow> rows, BatchSettings settings, const JobServices& services)
    : settings_(settings), services_(services) {
    for (DeviceListRow& row : rows) {
        DeviceState device;
        device.row = std::move(row);
        devices_.push_back(std::move(device));
    }
}

void BatchRun::Interrupt(int signal) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the first signal is kept. SIGINT followed by SIGTERM leaves SIGINT as the batch's
        // signal.
        if (signal_ == 0) signal_ = signal;
    }
    changed_.notify_all();
}

int BatchRun::InterruptingSignal() {
    std::lock_guard<std::mutex> lock(mutex_);
    return signal_;
}

void BatchRun::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // woken_ is set under the lock, so the wait in Run cannot miss a wake that arrives before
        // it sleeps.
        woken_ = true;
    }
    changed_.notify_all();
}

void BatchRun::Note(Report report) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.push_back(std::move(report));
        woken_ = true;
    }
    changed_.notify_all();
}

void BatchRun::TellReports(BatchProgress& progress) {
    std::vector<Report> reports;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The queue is taken in one swap, and the Updates below run without the lock, so watches
        // and jobs can keep queuing meanwhile.
        reports.swap(reports_);
    }
    for (const Report& report : reports) {
        DeviceState& device = devices_[report.index];
        // A report is skipped if its device has already finished or it changes nothing. Each
        // report that does change something gets its own Update.
        if (device.stage == DeviceState::Stage::Done) continue;
        if (report.stage) {
            if (StageOf(*report.stage) == device.stage) continue;
            device.stage = StageOf(*report.stage);
        } else if (!report.sighting || !NoteSighting(device, *report.sighting)) {
            continue;
        }
        progress.Update(devices_, {report.index}, BatchClock::now());
    }
}

std::vector<std::pair<size_t, Outcome>> BatchRun::Ending(const std::vector<std::unique_ptr<Running>>& running,
                                                        int signal, BatchClock::time_point now) {
    std::vector<std::pair<size_t, Outcome>> ending;
    for (const std::unique_ptr<Running>& run : running) {
        const DeviceState& device = devices_[run->index];
        // A job's own outcome wins over the signal, and the signal wins over the time-out. With a
        // 60 s time-out, a job started at t ends on the first pass at or after t+60 s.
        if (auto reported = run->job->Reported()) {
            ending.emplace_back(run->index, OutcomeOf(*reported));
        } else if (signal != 0) {
            ending.emplace_back(run->index, Outcome::Cancelled);
        } else if (now >= device.started + device.row.request.timeout) {
            ending.emplace_back(run->index, Outcome::TimedOut);
        }
    }
    return ending;
}

void BatchRun::Finish(Running& running, Outcome outcome, bool& allStopped) {
    DeviceState& device = devices_[running.index];
    AssignmentJob& job = *running.job;
    // Stop waits up to kStopWaitMs for the worker.
    device.stopped = job.Stop(AddrixCli::kStopWaitMs);
    // An outcome that came in while the job was being stopped still counts.
    if (auto reported = job.Reported()) outcome = OutcomeOf(*reported);
    device.jobOutcome = outcome;
    // jobOutcome keeps what the job reached. A worker that would not stop still turns the device's
    // shown outcome into Failed and clears allStopped for the caller.
    if (!device.stopped) {
        allStopped = false;
        outcome = Outcome::Failed;
    }
    device.failure = job.Failure();
    device.network = job.NetworkReport();
    if (running.watch) {
        // Told to stop, not waited for: the device is told done first.
        running.watch->RequestStop();
        device.lastFrame = running.watch->Last();
        if (const std::optional<DeviceSighting> last = running.watch->LastChange()) NoteSighting(device, *last);
        // A timed-out device whose watch never saw a frame gets "device not seen" as its sighting
        // text.
        if (outcome == Outcome::TimedOut && device.seen.empty()) device.seen = "device not seen";
    }
    device.stage = DeviceState::Stage::Done;
    device.outcome = outcome;
    device.ended = BatchClock::now();
}

std::vector<DeviceState> BatchRun::Run(BatchProgress& progress, bool& allStopped) {
    allStopped = true;
    std::vector<std::unique_ptr<Running>> running;
    size_t next = 0;

    for (;;) {
        const int signal = InterruptingSignal();
        std::vector<size_t> changed;
        // No new job starts once a signal has arrived.
        for (; signal == 0 && running.size() < settings_.parallel && next < devices_.size(); ++next) {
            DeviceState& device = devices_[next];
            auto run = std::make_unique<Running>();
            run->index = next;
            // The watch first, so that it sees the device's first frames.
            if (settings_.watchDevices) {
                run->watch = std::make_unique<DeviceSeenWatch>(
                    services_.network, device.row.request.device,
                    [this, index = next](const DeviceSighting& sighting) { Note({index, std::nullopt, sighting}); });
                // When the watch cannot watch, the reason is kept for the device.
                if (!run->watch->Watching()) device.unwatched = run->watch->Unavailable();
            }
            // The event callback only wakes the loop, since outcomes are read through Reported.
            // The stage callback queues a report tagged with this device's index.
            run->job = std::make_unique<AssignmentJob>(AssignmentJob::Callbacks{
                [this](SetIPEvent) { Wake(); }, [this, index = next](SetIPStage stage) { Note({index, stage, std::nullopt}); }},
                std::string(), services_);
            device.stage = DeviceState::Stage::Checking;
            device.started = BatchClock::now();
            // Start comes after `started` is set, so the device's time-out counts from just before
            // its job began.
            run->job->Start(device.row.request);
            running.push_back(std::move(run));
            changed.push_back(next);
        }
        if (!changed.empty()) progress.Update(devices_, changed, BatchClock::now());
        changed.clear();

        // Each stage and sighting as the jobs and watches told it, in order.
        TellReports(progress);

        // Which jobs end now, and why: their report, the stop signal, or their time.
        std::vector<std::pair<size_t, Outcome>> ending = Ending(running, signal, BatchClock::now());
        // Every index in `ending` came from `running`, so this lookup always finds its entry.
        auto runningFor = [&running](size_t index) {
            return std::find_if(running.begin(), running.end(),
                                [index](const std::unique_ptr<Running>& run) { return run->index == index; });
        };
        // All are asked to stop first, so that their workers wind down together.
        for (const auto& end : ending) (*runningFor(end.first))->job->Cancel();
        std::vector<std::unique_ptr<Running>> finished;
        for (const auto& [index, outcome] : ending) {
            auto at = runningFor(index);
            Finish(**at, outcome, allStopped);
            (*at)->job.reset();
            finished.push_back(std::move(*at));
            running.erase(at);
            changed.push_back(index);
        }
        if (signal != 0) {
            // After a signal, every device that has not started is marked NotStarted at once.
            // `next` then reaches the end, so the loop stops once the running jobs are gone.
            for (; next < devices_.size(); ++next) {
                devices_[next].stage = DeviceState::Stage::Done;
                devices_[next].outcome = Outcome::NotStarted;
                changed.push_back(next);
            }
        }

        // Update is called even when nothing changed, so the running lines and their times are
        // redrawn on every pass.
        progress.Update(devices_, changed, BatchClock::now());
        // The watches of the finished devices end after they were told.
        finished.clear();
        if (running.empty() && next == devices_.size()) break;

        BatchClock::time_point wakeAt = BatchClock::time_point::max();
        if (const std::optional<std::chrono::milliseconds> tick = progress.Tick()) wakeAt = BatchClock::now() + *tick;
        for (const std::unique_ptr<Running>& run : running)
            wakeAt = std::min(wakeAt, devices_[run->index].started + devices_[run->index].row.request.timeout);
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate catches a wake or a signal that came before the wait. woken_ is cleared
        // afterwards, so the next pass waits again.
        changed_.wait_until(lock, wakeAt, [this] { return woken_ || signal_ != 0; });
        woken_ = false;
    }
    return devices_;
}
