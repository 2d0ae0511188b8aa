#include "assign/AssignmentJob.h"

AssignmentJob::AssignmentJob(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}

AssignmentJob::~AssignmentJob() { Release(); }

void AssignmentJob::Start(const AssignmentRequest& request) {
    Release();
    job_ = new SetIP;
    job_->AddListener(this, 0);
    job_->SetStageCallback([this](SetIPStage stage) {
        stage_ = stage;
        if (callbacks_.stage) callbacks_.stage(stage);
    });
    job_->Set(request);
}

void AssignmentJob::Cancel() {
    if (job_ && !Reported()) job_->Cancel();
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

SetIPNetworkReport AssignmentJob::NetworkReport() const { return job_ ? job_->NetworkReport() : networkReport_; }

bool AssignmentJob::Stop(uint32_t waitMs) {
    if (!job_) return true;
    Cancel();
    const bool stopped = job_->WaitForStoped(waitMs);
    Release();
    return stopped;
}

void AssignmentJob::Release() {
    if (!job_) return;
    // Unregistered first: after Destroy only the worker may touch the job,
    // and no callback may reach this handle once it is gone.
    job_->RemoveListener(this);
    job_->SetStageCallback(nullptr);
    networkReport_ = job_->NetworkReport();
    job_->Destroy();
    job_ = nullptr;
}

bool AssignmentJob::OnEvent(SetIPEvent event, uintptr_t) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (event_) return false;
        event_ = event;
        if (event == SetIPEvent::Failed) failure_ = job_->Failure();
    }
    changed_.notify_all();
    if (callbacks_.outcome) callbacks_.outcome(event);
    return false;
}
