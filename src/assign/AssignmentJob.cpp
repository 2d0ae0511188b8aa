/*
 * Picks a runner for each start (in-process when no helper program is set, the helper otherwise)
 * and forwards starting, cancelling and finishing to it. The runner reports back through the
 * JobReports overrides. The first outcome is stored under mutex_ and wakes Wait through changed_;
 * later outcomes are dropped. Release copies the runner's network report before destroying it, so
 * NetworkReport still answers afterwards.
 */
#include "assign/AssignmentJob.h"

AssignmentJob::AssignmentJob(Callbacks callbacks, std::string helperProgram, const JobServices& services)
    : callbacks_(std::move(callbacks)), helperProgram_(std::move(helperProgram)), services_(services) {}

AssignmentJob::~AssignmentJob() { Release(); }

void AssignmentJob::Start(const AssignmentRequest& request) {
    // Drops any earlier runner, keeping its network report, before the new one starts.
    Release();
    runner_ = helperProgram_.empty() ? MakeLocalJobRunner(*this, services_)
                                    : MakeHelperJobRunner(*this, helperProgram_, services_);
    runner_->Start(request);
}

void AssignmentJob::Cancel() {
    // Once an outcome has been reported, cancelling is skipped.
    if (runner_ && !Reported()) runner_->Cancel();
}

void AssignmentJob::Interrupt() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        interrupted_ = true;
    }
    changed_.notify_all();
}

std::optional<SetIPEvent> AssignmentJob::Wait(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate guards against spurious wake-ups. interrupted_ is never cleared, so after one
    // Interrupt every later Wait returns at once, possibly with no outcome.
    changed_.wait_until(lock, deadline, [this] { return event_.has_value() || interrupted_; });
    return event_;
}

std::optional<SetIPEvent> AssignmentJob::Reported() {
    std::lock_guard<std::mutex> lock(mutex_);
    return event_;
}

SetIPStage AssignmentJob::Stage() const { return stage_; }

SetIPFailure AssignmentJob::Failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

SetIPNetworkReport AssignmentJob::NetworkReport() const {
    return runner_ ? runner_->NetworkReport() : networkReport_;
}

bool AssignmentJob::Stop(uint32_t waitMs) {
    if (!runner_) return true;
    Cancel();
    // Finish runs before Release, so the report that Release keeps is the runner's final one.
    const bool stopped = runner_->Finish(waitMs);
    Release();
    return stopped;
}

void AssignmentJob::Release() {
    if (!runner_) return;
    networkReport_ = runner_->NetworkReport();
    runner_.reset();
}

void AssignmentJob::OnStage(SetIPStage stage) {
    stage_ = stage;
    if (callbacks_.stage) callbacks_.stage(stage);
}

void AssignmentJob::OnOutcome(SetIPEvent event, const SetIPFailure& failure) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the first outcome counts: a repeated one returns before notifying anyone or calling
        // back.
        if (event_) return;
        event_ = event;
        failure_ = failure;
    }
    // The callback runs after the lock is released, so it may call Reported or Failure, which take
    // the same non-recursive mutex.
    changed_.notify_all();
    if (callbacks_.outcome) callbacks_.outcome(event);
}
