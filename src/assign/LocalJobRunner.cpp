// The job in this process: a SetIP on its own worker thread, given up with
// Thread::Destroy.
#include "assign/JobRunner.h"

namespace {

class LocalJobRunner final : public JobRunner, private SetIPListener {
public:
    LocalJobRunner(JobReports& reports, const JobServices& services) : reports_(reports), services_(services) {}
    ~LocalJobRunner() override { Release(); }

    void Start(const AssignmentRequest& request) override {
        job_ = new SetIP(services_);
        job_->AddListener(this, 0);
        job_->SetStageCallback([this](SetIPStage stage) { reports_.OnStage(stage); });
        job_->Set(request);
    }

    void Cancel() override {
        if (job_) job_->Cancel();
    }

    bool Finish(uint32_t waitMs) override {
        if (!job_) return true;
        const bool stopped = job_->WaitForStoped(waitMs);
        Release();
        return stopped;
    }

    SetIPNetworkReport NetworkReport() const override { return job_ ? job_->NetworkReport() : networkReport_; }

private:
    bool OnEvent(SetIPEvent event, uintptr_t) override {
        reports_.OnOutcome(event, event == SetIPEvent::Failed ? job_->Failure() : SetIPFailure{});
        return false;
    }

    void Release() {
        if (!job_) return;
        // Unregistered first: after Destroy only the worker may touch the job,
        // and no report may reach the handle once it is gone.
        job_->RemoveListener(this);
        job_->SetStageCallback(nullptr);
        networkReport_ = job_->NetworkReport();
        job_->Destroy();
        job_ = nullptr;
    }

    JobReports& reports_;
    JobServices services_;
    SetIP* job_ = nullptr;
    SetIPNetworkReport networkReport_;
};

}  // namespace

std::unique_ptr<JobRunner> MakeLocalJobRunner(JobReports& reports, const JobServices& services) {
    return std::make_unique<LocalJobRunner>(reports, services);
}
