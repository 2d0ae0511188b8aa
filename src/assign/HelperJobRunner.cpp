// The job in the helper program: `addrix-cli set --json --stop-on-eof`, read
// line by line on a thread of the runner's own. Its diagnostic lines join
// this process's log; its JSON lines become the job's stages and outcome.
// Closing its input stops it; it removes its entry before it ends.
#include "assign/HelperProtocol.h"
#include "assign/JobRunner.h"
#include "support/Format.h"
#include "support/Log.h"
#include "support/Macros.h"
#include "support/StringIds.h"
#include "support/SystemServices.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// After its streams close, the helper has ended or is about to.
constexpr uint32_t kReapWaitMs = 5000;

// Why the helper ended without an outcome, with what it wrote that was not
// a diagnostic line (its own error messages).
SetIPFailure HelperEndFailure(const std::string& helper, const std::optional<ProgramExit>& exit,
                              const std::string& errorText) {
    const unsigned id = exit && exit->signalled ? kIdsHelperKilled : kIdsHelperExited;
    std::string reason = LoadTextWithMacros(id, "PROGRAM=%s;NUMBER=%d", helper.c_str(), exit ? exit->code : -1);
    if (!errorText.empty()) reason += "\n\n" + errorText;
    return {kIdsNeighbourEntryFailed, reason};
}

// Why the helper could not be started: a user who may not run it is told
// how to be allowed to; anything else in the system's words.
std::string NotStartedReason(OperatingSystem& system, const std::string& helper, uint32_t code) {
    if (system.IsPermissionError(code)) return LoadTextWithMacros(kIdsHelperNotAllowed, "PROGRAM=%s", helper.c_str());
    std::string reason = system.GetErrorMessage(code).value_or(FormatText("error %u", static_cast<unsigned>(code)));
    // A macro value ends at a ';'.
    std::replace(reason.begin(), reason.end(), ';', ',');
    return LoadTextWithMacros(kIdsHelperNotStarted, "PROGRAM=%s;REASON=%s", helper.c_str(), reason.c_str());
}

// What the pump thread and the runner share: the pump may outlive the runner.
struct Shared {
    std::string helper;
    std::unique_ptr<ChildProgram> child;
    std::mutex mutex;
    std::condition_variable changed;
    JobReports* reports = nullptr;  // null once the runner has let go
    bool cancelled = false;
    bool ended = false;
    SetIPNetworkReport network;

    void Report(SetIPEvent event, const SetIPFailure& failure) {
        std::lock_guard<std::mutex> lock(mutex);
        if (reports) reports->OnOutcome(event, failure);
    }
    bool Cancelled() {
        std::lock_guard<std::mutex> lock(mutex);
        return cancelled;
    }
    void ReportStage(SetIPStage stage) {
        std::lock_guard<std::mutex> lock(mutex);
        if (reports) reports->OnStage(stage);
    }
};

// Why the helper's job ended by a stop this process did not ask for (a
// signal from elsewhere, the system shutting down): the signal, from the
// exit status it tells.
SetIPFailure UnaskedStopFailure(const std::string& helper, int exitStatus) {
    if (exitStatus <= kExitSignalBase) return HelperEndFailure(helper, ProgramExit{false, exitStatus}, {});
    return {kIdsNeighbourEntryFailed, LoadTextWithMacros(kIdsHelperStopped, "PROGRAM=%s;NUMBER=%d", helper.c_str(),
                                                         exitStatus - kExitSignalBase)};
}

// The event a helper's outcome stands for; none for the end of a run this
// process stopped (`cancelled`): any other stop is a failure that says so.
std::optional<SetIPEvent> EventOf(const HelperOutcome& told, bool cancelled, SetIPFailure& failure,
                                  const std::string& helper) {
    switch (told.outcome) {
        case Outcome::Assigned: return SetIPEvent::Success;
        case Outcome::InUse: return SetIPEvent::InUse;
        case Outcome::AddressHeld: return SetIPEvent::AddressHeld;
        case Outcome::Failed:
            failure = told.failure;
            return SetIPEvent::Failed;
        case Outcome::Cancelled:
        case Outcome::NotStarted:
            if (cancelled) return std::nullopt;
            failure = UnaskedStopFailure(helper, told.exitStatus);
            return SetIPEvent::Failed;
        case Outcome::TimedOut: break;
    }
    // The helper's time-out outlasts this process's own: it cannot come
    // while this process waits, so it means the helper's clock is wrong.
    failure = HelperEndFailure(helper, ProgramExit{false, kExitTimedOut}, {});
    return SetIPEvent::Failed;
}

void Pump(const std::shared_ptr<Shared>& shared) {
    LogScope log("HelperJob::Pump");
    std::string errorText;
    bool told = false;
    HelperListener listener;
    // Its own messages, paragraphs and all; leading blank lines dropped.
    listener.onMessage = [&errorText](const std::string& line) {
        if (!(errorText.empty() && line.empty())) errorText += errorText.empty() ? line : "\n" + line;
    };
    listener.onLine = [&shared, &told](const HelperLine& read) {
        if (const HelperStage* stage = std::get_if<HelperStage>(&read)) {
            shared->ReportStage(stage->stage);
        } else if (const HelperOutcome* outcome = std::get_if<HelperOutcome>(&read)) {
            if (told) return;
            told = true;
            SetIPFailure failure;
            if (const std::optional<SetIPEvent> event = EventOf(*outcome, shared->Cancelled(), failure, shared->helper))
                shared->Report(*event, failure);
        } else if (const HelperNetworkSummary* summary = std::get_if<HelperNetworkSummary>(&read)) {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->network = summary->report;
        }
    };
    ReadHelperOutput(*shared->child, listener);
    while (!errorText.empty() && errorText.back() == '\n') errorText.pop_back();
    const std::optional<ProgramExit> exit = shared->child->Wait(kReapWaitMs);
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        cancelled = shared->cancelled;
    }
    if (!told && !cancelled) {
        log.Error("The helper '%s' ended without an outcome", shared->helper.c_str());
        shared->Report(SetIPEvent::Failed, HelperEndFailure(shared->helper, exit, errorText));
    }
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->ended = true;
    }
    shared->changed.notify_all();
}

class HelperJobRunner final : public JobRunner {
public:
    HelperJobRunner(JobReports& reports, const std::string& helper, const JobServices& services)
        : reports_(reports), helper_(helper), services_(services) {}

    ~HelperJobRunner() override {
        if (!shared_) return;
        LetGo();
        // The helper sees its input end, stops and removes its entry on its own.
        shared_->child->CloseInput();
    }

    void Start(const AssignmentRequest& request) override {
        LogScope log("HelperJob::Start");
        std::unique_ptr<ChildProgram> child = services_.programs.StartProgram(helper_, HelperSetArguments(request));
        if (!child) {
            const uint32_t code = LastSystemError();
            log.Error("Could not start the helper '%s', error %u", helper_.c_str(), static_cast<unsigned>(code));
            reports_.OnOutcome(SetIPEvent::Failed, {kIdsNeighbourEntryFailed, NotStartedReason(services_.system, helper_, code)});
            return;
        }
        shared_ = std::make_shared<Shared>();
        shared_->helper = helper_;
        shared_->child = std::move(child);
        shared_->reports = &reports_;
        if (!services_.threads.StartThread([shared = shared_] { Pump(shared); })) {
            log.Error("Could not start the helper's reader");
            shared_->child->Kill();
            LetGo();
            shared_.reset();
            reports_.OnOutcome(SetIPEvent::Failed, {kIdsNeighbourEntryFailed, {}});
        }
    }

    void Cancel() override {
        if (!shared_) return;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->cancelled = true;
        }
        shared_->child->CloseInput();
    }

    bool Finish(uint32_t waitMs) override {
        if (!shared_) return true;
        // A helper still at work may be removing its entry: it is never
        // killed, but left to finish on its own once its input is closed.
        const bool ended = WaitForEnd(waitMs);
        if (!ended)
            LogScope("HelperJob::Finish").Error("The helper did not stop within %u ms; it is left to finish on its own",
                                              static_cast<unsigned>(waitMs));
        LetGo();
        shared_->child->CloseInput();
        return ended;
    }

    SetIPNetworkReport NetworkReport() const override {
        if (!shared_) return {};
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->network;
    }

private:
    bool WaitForEnd(uint32_t waitMs) {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        return shared_->changed.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return shared_->ended; });
    }

    // No report reaches the handle after this; one in progress is waited for.
    void LetGo() {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->reports = nullptr;
    }

    JobReports& reports_;
    std::string helper_;
    JobServices services_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace

std::unique_ptr<JobRunner> MakeHelperJobRunner(JobReports& reports, const std::string& helperProgram,
                                               const JobServices& services) {
    return std::make_unique<HelperJobRunner>(reports, helperProgram, services);
}
