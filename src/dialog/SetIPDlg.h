// The main dialog's behaviour: the user enters a device's serial number and
// the address it is to take, starts an assignment job with "Set IP", and
// hears of its outcome, of the 20-minute time-out or of a cancel in a message
// box; "View Home Page" opens the device's web page. It drives its controls
// through a DialogView, which passes it the user's commands and the messages
// posted to the dialog.
#pragma once

#include "assign/AssignmentJob.h"
#include "assign/Outcome.h"
#include "assign/SetIPListener.h"
#include "dialog/DialogServices.h"
#include "dialog/DialogView.h"
#include "dialog/ProgressCtrl.h"
#include "values/IPv4Address.h"
#include "values/MacAddress.h"

#include <memory>
#include <optional>
#include <string>

class DataExchange;
class LogScope;

class SetIPDlg : public SetIPListener {
public:
    SetIPDlg(DialogView& view, const DialogServices& services);
    // Cancels a job still attached and waits for it (bounded) before it is
    // released, so that no neighbour entry outlives the dialog.
    ~SetIPDlg();
    SetIPDlg(const SetIPDlg&) = delete;
    SetIPDlg& operator=(const SetIPDlg&) = delete;

    // Once, when the view's windows exist: texts, icon, menu, ranges, the
    // proposed address and the serial-number prefix.
    void OnInitDialog();
    // Saves (true) or loads the fields; false when a check failed.
    bool UpdateData(bool saveAndValidate);

    // A push button was clicked, or Enter chose the default button.
    void OnCommand(int controlId);
    void OnSetIPBtn();
    void OnHomePageBtn();
    // Button 8 and closing the window: cancel when busy, end when idle.
    void OnClose();
    // Esc: the dialog ends in either state; a running job is cancelled first.
    void OnCancel();
    // A message the view took from its queue (see DialogView::Post).
    void OnMessage(DialogMessage message, uint32_t parameter);
    void OnTimer(uint32_t timerId);
    void OnSetIPSuccess();
    void OnSetIPInUse();
    // Another run holds the address (message 212), or the neighbour entry
    // could not be added (213): a message, then idle.
    void OnSetIPHeld();
    void OnSetIPFailed();
    void OnSysCommand(int command);
    // The bar's step timer fired.
    void OnBarStep() { bar_.OnStep(); }

    // On the job's worker thread: posts the outcome to the dialog.
    bool OnEvent(SetIPEvent event, uintptr_t context) override;

    bool IsBusy() const { return busy_; }
    // The values of the last exchange.
    const std::string& SerialNumber() const { return serialNumber_; }
    const std::string& Address() const { return address_; }
    const ProgressCtrl& Bar() const { return bar_; }

private:
    void DoDataExchange(DataExchange& dx);
    void EnterIdleState();
    void EnterBusyState();
    void ReleaseJob();
    // Cancels the job, waits for it (bounded) and releases it: in this
    // process a wait of 3 s at most; in the helper as long as the helper may
    // take to stop, and a helper not done by then finishes on its own, never
    // killed.
    void CancelJob();
    // Enables the three buttons after an attempt and makes `defaultButton` the
    // default; the focus goes to it after a success, else to the last address field.
    void EndAttempt(int defaultButton);
    // A reported outcome ends the attempt: release, stop the bar, trace,
    // show its message, idle; after a success View Home Page is the default.
    void EndWithOutcome(const LogScope& scope, Outcome outcome);
    // The outcome's message in a box with the icon of its severity; a
    // failure that says why is told with its reason.
    void ShowOutcome(Outcome outcome, const SetIPFailure* failure = nullptr);

    DialogView& view_;
    DialogServices services_;
    ProgressCtrl bar_;
    std::unique_ptr<AssignmentJob> job_;
    bool busy_ = false;
    std::string serialNumber_;
    std::string address_;
    // The values the last exchange read from the fields.
    std::optional<MacAddress> device_;
    std::optional<IPv4Address> addressValue_;
};
