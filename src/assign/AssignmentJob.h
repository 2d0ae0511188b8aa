// One assignment job, owned by the front end that starts it: the one place
// that starts it, cancels it, waits for it and gives it up, wherever it runs:
// in this process (a SetIP on its own worker, given up with Thread::Destroy),
// or in the helper program that holds the network rights a front end lacks.
// The dialog, `addrix-cli set` and every row of a batch run their job
// through it.
//
// The callbacks run on the job's own thread (its worker, or the reader of its
// helper's output) and must return promptly; a front end posts or records
// what they tell it and acts on its own thread.
#pragma once

#include "assign/JobRunner.h"
#include "assign/JobServices.h"
#include "assign/SetIP.h"
#include "assign/SetIPListener.h"
#include "values/AssignmentRequest.h"

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class AssignmentJob final : private JobReports {
public:
    struct Callbacks {
        // The job's outcome, once.
        std::function<void(SetIPEvent)> outcome;
        // Each stage the job enters before its outcome.
        std::function<void(SetIPStage)> stage;
    };

    // With `helperProgram` empty the job runs in this process; otherwise in
    // that program (Programs::GetJobHelperPath), which this process starts
    // for each job and stops by closing its input. Every call into the
    // system goes through `services`, which must outlive the job's worker.
    AssignmentJob(Callbacks callbacks, std::string helperProgram, const JobServices& services);
    // Gives the job up without waiting; its worker finishes on its own.
    ~AssignmentJob();
    AssignmentJob(const AssignmentJob&) = delete;
    AssignmentJob& operator=(const AssignmentJob&) = delete;

    // Creates the job and starts it; a job that cannot start reports Failed
    // at once, on this thread.
    void Start(const AssignmentRequest& request);
    // Asks the job to stop unless it has reported; returns at once.
    void Cancel();
    // Wakes a Wait at once, as an outcome would; from any thread, for
    // instance a signal watcher's.
    void Interrupt();
    // Waits until the job reports, Interrupt is called or `deadline` passes;
    // the outcome, if there is one by then.
    std::optional<SetIPEvent> Wait(std::chrono::steady_clock::time_point deadline);
    // The outcome, if the job has reported one.
    std::optional<SetIPEvent> Reported();
    SetIPStage Stage() const;
    // Why the job failed, once it has reported Failed.
    SetIPFailure Failure();
    // What the network did to the job so far (kept once it is given up).
    SetIPNetworkReport NetworkReport() const;
    // Cancels the job unless it reported, waits up to `waitMs` for it to
    // finish (and so to remove its entry) and gives it up. False when it did
    // not finish in time; a helper that did not is left to finish on its
    // own, its input closed, never killed: it may be removing its entry.
    bool Stop(uint32_t waitMs);
    // Whether the job runs in a helper program rather than in this process.
    bool RunsInHelper() const { return !helperProgram_.empty(); }
    // Whether a job is attached (started and not yet given up).
    bool IsAttached() const { return runner_ != nullptr; }

private:
    void OnStage(SetIPStage stage) override;
    void OnOutcome(SetIPEvent event, const SetIPFailure& failure) override;
    void Release();

    Callbacks callbacks_;
    std::string helperProgram_;
    JobServices services_;
    std::unique_ptr<JobRunner> runner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<SetIPEvent> event_;
    SetIPFailure failure_;
    SetIPNetworkReport networkReport_;
    bool interrupted_ = false;
    std::atomic<SetIPStage> stage_{SetIPStage::Checking};
};
