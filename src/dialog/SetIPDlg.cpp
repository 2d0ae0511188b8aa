/*
 * Runs the main dialog's attempt to give a device an address. OnSetIPBtn validates the serial
 * number and address through DoDataExchange, starts an AssignmentJob and the progress bar, and
 * marks the dialog busy. The job's events reach OnEvent, which only posts DialogMessages.
 * OnMessage turns these, and the bar's Timer, into an outcome shown to the user. Each path that
 * ends an attempt releases or stops job_, returns to the idle state, then calls EndAttempt to
 * re-enable the buttons.
 */
#include "dialog/SetIPDlg.h"

#include "assign/HelperHomePage.h"
#include "assign/HelperWire.h"
#include "dialog/DataExchange.h"
#include "dialog/Messages.h"
#include "dialog/ProposedAddress.h"
#include "net/AssignmentInput.h"
#include "net/HomePage.h"
#include "support/Log.h"
#include "support/MacroWindow.h"
#include "support/Macros.h"
#include "support/StringIds.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int kSerialNumberLength = 12;
constexpr int kLastAddressField = 3;
// The progress bar's timer id, the attempt's time limit and its step.
constexpr uint32_t kProgressTimerId = 1;
// 1200000 ms is twenty minutes; with 500 ms steps the bar moves up to 2400 times before the Timer
// message.
constexpr uint32_t kAttemptTime = 1200000;
constexpr uint32_t kProgressStep = 500;
// How long a cancel waits for the job's worker in this process.
constexpr uint32_t kCancelWait = 3000;
// How long it waits for a helper: the helper's own bound to stop, and one
// netlink exchange (5 s) more for a helper slowed by load. One that is not
// done by then is left to finish on its own, never killed.
constexpr uint32_t kHelperCancelWait = HelperWire::kStopWaitMs + 5000;

}  // namespace

SetIPDlg::SetIPDlg(DialogView& view, const DialogServices& services)
    : view_(view),
      services_(services),
      bar_(view, services.clock, ControlIds::kProgressBar, kProgressTimerId, kAttemptTime, kProgressStep) {}

// The job's callback captures this, so a job still running is stopped and released before the
// dialog's members go.
SetIPDlg::~SetIPDlg() { CancelJob(); }

void SetIPDlg::OnInitDialog() {
    // This first load runs before the macros are applied and sets the serial field's character
    // limit. The second load, after address_ and serialNumber_ are set, puts their values into the
    // controls.
    UpdateData(false);
    ApplyMacrosToWindow(view_.Window());
    view_.SetIcon(kMainIconId);
    const std::string about = LoadText(kIdsAboutBox);
    // The About item is added only when the string table has its text.
    if (!about.empty()) view_.AddSystemMenuItem(kAboutCommand, about);
    for (int field = 0; field <= kLastAddressField; ++field) {
        const FieldRange range = AddressFieldRange(field);
        view_.SetFieldRange(ControlIds::kAddress, field, range.low, range.high);
    }
    // Waits at most kLocalHostLookupWaitMs for the host's name lookup before falling back to the
    // adapters.
    address_ = ProposedAddress(services_.threads, services_.hostNames, services_.network);
    serialNumber_ = LoadText(kIdsSerialNumberPrefix);
    UpdateData(false);
    view_.Focus(ControlIds::kSerialNumber);
}

bool SetIPDlg::UpdateData(bool saveAndValidate) {
    DataExchange dx(view_, saveAndValidate);
    DoDataExchange(dx);
    // True only when every check passed; on failure the user has seen the message and the failing
    // control has the focus.
    return !dx.Failed();
}

void SetIPDlg::DoDataExchange(DataExchange& dx) {
    DDX_Text(dx, ControlIds::kSerialNumber, serialNumber_);
    DDV_MaxChars(dx, ControlIds::kSerialNumber, serialNumber_, kSerialNumberLength);
    DDV_SerialNumber(dx, ControlIds::kSerialNumber, kIdsInvalidSerialNumber, device_);
    DDX_IPAddressText(dx, ControlIds::kAddress, address_);
    DDV_IPAddressFilled(dx, ControlIds::kAddress, kIdsInvalidAddress);
    DDV_IPAddressReachable(dx, ControlIds::kAddress, kIdsAddressNotOnLocalSubnet, kIdsAddressNotValid, addressValue_);
}

void SetIPDlg::OnCommand(int controlId) {
    switch (controlId) {
    case ControlIds::kSetIPButton:
        OnSetIPBtn();
        break;
    case ControlIds::kHomePageButton:
        OnHomePageBtn();
        break;
    case ControlIds::kExitButton:
        OnClose();
        break;
    default:
        break;
    }
}

void SetIPDlg::OnSetIPBtn() {
    LogScope scope("SetIPDlg::OnSetIPBtn");
    if (!UpdateData(true)) {
        scope.Trace("Format error in data fields");
        return;
    }
    scope.Trace("Set device '%s' to ip address '%s'", serialNumber_.c_str(), address_.c_str());
    EnterBusyState();
    // The job reports through OnEvent, which only posts, so the callback may run on any thread.
    job_ = std::make_unique<AssignmentJob>(
        AssignmentJob::Callbacks{[this](SetIPEvent event) { OnEvent(event, 0); }, {}},
        services_.programs.GetJobHelperPath(), services_.Job());
    // A successful save-and-validate set both device_ and addressValue_, so both hold values here.
    job_->Start(AssignmentRequest{*device_, *addressValue_});
    bar_.Start();
    // While busy, the exit button, now labelled Cancel, is the only one of the three buttons left
    // enabled.
    view_.Enable(ControlIds::kSetIPButton, false);
    view_.Enable(ControlIds::kHomePageButton, false);
    view_.Enable(ControlIds::kExitButton, true);
    view_.SetDefaultButton(ControlIds::kExitButton);
    view_.Focus(ControlIds::kExitButton);
}

// Touches no dialog state: each known event becomes a posted message, so the outcome is handled on
// the user-interface thread. Unknown events are only traced. The result is always false.
bool SetIPDlg::OnEvent(SetIPEvent event, uintptr_t) {
    LogScope scope("SetIPDlg::OnEvent");
    switch (event) {
    case SetIPEvent::InUse:
        view_.Post(DialogMessage::SetIPInUse, 0);
        break;
    case SetIPEvent::Success:
        view_.Post(DialogMessage::SetIPSuccess, 0);
        break;
    case SetIPEvent::AddressHeld:
        view_.Post(DialogMessage::SetIPHeld, 0);
        break;
    case SetIPEvent::Failed:
        view_.Post(DialogMessage::SetIPFailed, 0);
        break;
    default:
        scope.Trace("Unhandled event '%d'", static_cast<int>(event));
        break;
    }
    return false;
}

void SetIPDlg::OnMessage(DialogMessage message, uint32_t parameter) {
    switch (message) {
    case DialogMessage::SetIPSuccess:
        OnSetIPSuccess();
        break;
    case DialogMessage::SetIPInUse:
        OnSetIPInUse();
        break;
    case DialogMessage::SetIPHeld:
        OnSetIPHeld();
        break;
    case DialogMessage::SetIPFailed:
        OnSetIPFailed();
        break;
    case DialogMessage::Timer:
        OnTimer(parameter);
        break;
    }
}

void SetIPDlg::OnSetIPSuccess() { EndWithOutcome(LogScope("SetIPDlg::OnSetIPSuccess"), Outcome::Assigned); }

void SetIPDlg::OnSetIPInUse() { EndWithOutcome(LogScope("SetIPDlg::OnSetIPInUse"), Outcome::InUse); }

void SetIPDlg::OnSetIPHeld() { EndWithOutcome(LogScope("SetIPDlg::OnSetIPHeld"), Outcome::AddressHeld); }

void SetIPDlg::OnSetIPFailed() { EndWithOutcome(LogScope("SetIPDlg::OnSetIPFailed"), Outcome::Failed); }

void SetIPDlg::EndWithOutcome(const LogScope& scope, Outcome outcome) {
    // The failure is read before ReleaseJob destroys the job. With no job left, the failure is
    // empty.
    const SetIPFailure failure = job_ ? job_->Failure() : SetIPFailure{};
    ReleaseJob();
    bar_.Stop();
    TraceOutcome(scope, outcome, serialNumber_, address_);
    ShowOutcome(outcome, &failure);
    EnterIdleState();
    // After a success, the home page button becomes the default; after any other outcome, Set IP
    // does.
    EndAttempt(outcome == Outcome::Assigned ? ControlIds::kHomePageButton : ControlIds::kSetIPButton);
}

void SetIPDlg::ShowOutcome(Outcome outcome, const SetIPFailure* failure) {
    // Warning severity keeps the exclamation icon.
    MessageIcon icon = MessageIcon::Exclamation;
    switch (DescribeOutcome(outcome).severity) {
    case OutcomeSeverity::Information:
        icon = MessageIcon::Information;
        break;
    case OutcomeSeverity::Warning:
        break;
    case OutcomeSeverity::Error:
        icon = MessageIcon::Error;
        break;
    }
    ShowDialogMessage(view_, OutcomeMessage(outcome, address_, serialNumber_, failure), icon);
}

void SetIPDlg::OnTimer(uint32_t timerId) {
    // Only the progress bar's own timer id ends an attempt.
    if (timerId != kProgressTimerId) return;
    // The job is asked to cancel before the modal box opens. CancelJob then waits for it and
    // releases it.
    if (job_) job_->Cancel();
    TraceOutcome(GlobalLogScope, Outcome::TimedOut, serialNumber_, address_);
    ShowOutcome(Outcome::TimedOut);
    EnterIdleState();
    CancelJob();
    EndAttempt(ControlIds::kSetIPButton);
}

void SetIPDlg::OnClose() {
    LogScope scope("SetIPDlg::OnClose");
    WaitCursor waitCursor(view_);
    // While an attempt runs, the exit button cancels it and the dialog stays open.
    if (busy_) {
        scope.Trace("Canceling");
        bar_.Stop();
        CancelJob();
        EnterIdleState();
        EndAttempt(ControlIds::kSetIPButton);
    } else {
        scope.Trace("Closing");
        view_.EndDialog();
    }
}

// Ends the dialog whether or not an attempt is running, after stopping the job.
void SetIPDlg::OnCancel() {
    CancelJob();
    bar_.Stop();
    view_.EndDialog();
}

void SetIPDlg::OnHomePageBtn() {
    LogScope scope("SetIPDlg::OnHomePageBtn");
    WaitCursor waitCursor(view_);
    // Four filled fields leave the control as "%d.%d.%d.%d", so that a
    // leading zero never turns a number octal.
    std::string text = AddressFieldsText(view_.GetAddressFields(ControlIds::kAddress));
    // With a field left empty, the control's raw text is used instead.
    if (text.empty()) text = view_.GetText(ControlIds::kAddress);
    // Where echo needs a right this process lacks, the job's helper asks.
    const std::string helper = services_.programs.GetJobHelperPath();
    std::function<bool(const std::string&)> answers = [this](const std::string& address) {
        return DeviceAnswersForHomePage(services_.network, services_.clock, services_.hostNames, address.c_str());
    };
    // The helper is used only when one is configured and this process cannot send echo itself. The
    // lambda's reference to helper is used only inside FindHomePage, while helper is still alive.
    if (!helper.empty() && !services_.network.GetNetworkRights().canSendEcho)
        answers = [this, &helper](const std::string& address) {
            return DeviceAnswersThroughHelper(services_.programs, services_.system, helper, address);
        };
    const std::optional<std::string> url = FindHomePage(scope, text, answers);
    if (!url) {
        ShowDialogMessage(view_, LoadTextWithMacros(kIdsNoDeviceAtAddress, "IPADDRESS=%s", text.c_str()),
                          MessageIcon::Exclamation);
        return;
    }
    if (!services_.programs.OpenUrl(*url)) {
        scope.Error("Could not launch web browser");
        ShowDialogMessage(view_, kIdsBrowserNotLaunched, MessageIcon::Error);
    }
}

void SetIPDlg::OnSysCommand(int command) {
    // The low four bits of the command are masked off: both 0x10 and 0x13 match kAboutCommand,
    // which is 16.
    if ((command & ~0xF) == kAboutCommand) view_.RunAboutBox();
}

// The buttons are left to EndAttempt. Resetting the bar puts it back at position 0.
void SetIPDlg::EnterIdleState() {
    busy_ = false;
    view_.Enable(ControlIds::kSerialNumber, true);
    view_.Enable(ControlIds::kAddress, true);
    view_.Show(ControlIds::kHint, false);
    bar_.Reset();
    view_.SetText(ControlIds::kExitButton, LoadText(kIdsExit));
}

void SetIPDlg::EnterBusyState() {
    busy_ = true;
    view_.Enable(ControlIds::kSerialNumber, false);
    view_.Enable(ControlIds::kAddress, false);
    view_.Show(ControlIds::kHint, true);
    view_.SetText(ControlIds::kExitButton, LoadText(kIdsCancel));
}

void SetIPDlg::ReleaseJob() { job_.reset(); }

void SetIPDlg::CancelJob() {
    // A job run by a helper gets the longer wait. Either way, job_ is empty afterwards.
    if (job_) job_->Stop(job_->RunsInHelper() ? kHelperCancelWait : kCancelWait);
    job_.reset();
}

void SetIPDlg::EndAttempt(int defaultButton) {
    view_.Enable(ControlIds::kSetIPButton, true);
    view_.Enable(ControlIds::kHomePageButton, true);
    view_.Enable(ControlIds::kExitButton, true);
    view_.SetDefaultButton(defaultButton);
    // Focusing the last address field lets the user correct the address and try again.
    if (defaultButton == ControlIds::kHomePageButton)
        view_.Focus(ControlIds::kHomePageButton);
    else
        view_.FocusField(ControlIds::kAddress, kLastAddressField);
}
