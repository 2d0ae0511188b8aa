// Where an AssignmentJob runs: in this process (a SetIP on its own worker)
// or in the helper program that holds the network rights this process
// lacks. The handle owns one runner per attempt and hears from it through
// JobReports.
#pragma once

#include "assign/JobServices.h"
#include "assign/SetIP.h"
#include "assign/SetIPListener.h"
#include "values/AssignmentRequest.h"

#include <memory>
#include <string>

// What a runner tells its handle, from the runner's own thread: each stage,
// and the outcome once. Never after the runner is destroyed or stopped.
class JobReports {
public:
    virtual void OnStage(SetIPStage stage) = 0;
    virtual void OnOutcome(SetIPEvent event, const SetIPFailure& failure) = 0;

protected:
    ~JobReports() = default;
};

class JobRunner {
public:
    // Gives the job up without waiting: it stops and removes its entry on
    // its own.
    virtual ~JobRunner() = default;
    // Starts the job; a job that cannot start reports Failed at once, on
    // this thread.
    virtual void Start(const AssignmentRequest& request) = 0;
    // Asks the job to stop; returns at once.
    virtual void Cancel() = 0;
    // Waits up to `waitMs` for the job to end (and so to remove its entry)
    // and stops its reports. False when it did not end in time; a helper
    // that did not is left to finish on its own, its input closed, never
    // killed: it may be removing its entry.
    virtual bool Finish(uint32_t waitMs) = 0;
    virtual SetIPNetworkReport NetworkReport() const = 0;
};

// The job runs in this process, through `services`.
std::unique_ptr<JobRunner> MakeLocalJobRunner(JobReports& reports, const JobServices& services);
// The job runs in `helperProgram` (addrix-cli set --json), which it starts
// and reads through `services`.
std::unique_ptr<JobRunner> MakeHelperJobRunner(JobReports& reports, const std::string& helperProgram,
                                               const JobServices& services);
