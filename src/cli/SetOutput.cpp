/*
 * Implements SetOutput, the BatchProgress through which the batch supervisor reports on the single
 * device of `set`. Each Update call looks only at the first device state, and only when something
 * changed. It may first tell, once, that frames cannot be watched, then each new sighting, then
 * either a stage change (TellStage) or the final outcome (TellOutcome). The fields toldUnwatched_,
 * toldSeen_ and shown_ keep each message from repeating across calls. status_ is set by
 * TellOutcome and read afterwards through ExitStatus.
 */
#include "cli/SetOutput.h"

#include "assign/HelperWire.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/Watch.h"
#include "support/Format.h"
#include "support/Log.h"

namespace {

// After a time-out: how long the network was gone and whether the entry had
// to be put back, so that a user knows whether the wait was fair.
std::string NetworkSummaryText(const SetIPNetworkReport& network) {
    // A missingMs of 2500 reads "missing for 2.5 s". A restoredEntries of 1 reads "1 time.", and 3
    // reads "3 times.".
    std::string text = network.missingMs == 0
                           ? "The network was there throughout"
                           : FormatText("The network was missing for %.1f s", network.missingMs / 1000.0);
    text += network.restoredEntries == 0
                ? "; the neighbour entry stayed in place."
                : FormatText("; the neighbour entry had to be set again %u time%s.", network.restoredEntries,
                             network.restoredEntries == 1 ? "" : "s");
    return text;
}

SeenRecord RecordOf(const DeviceSighting& sighting) {
    return {FrameKindText(sighting.kind), sighting.details, ClockText(sighting.time)};
}

}  // namespace

SetOutput::SetOutput(const LogScope& log, bool json, std::ostream& out, std::ostream& err,
                     std::function<int()> stopSignal)
    : log_(log), json_(json), out_(out), err_(err), stopSignal_(std::move(stopSignal)) {}

void SetOutput::Update(const std::vector<DeviceState>& devices, const std::vector<size_t>& changed,
                       BatchClock::time_point now) {
    // The changed indexes are checked only for emptiness; the front device is the one reported.
    if (devices.empty() || changed.empty()) return;
    const DeviceState& device = devices.front();
    if (!device.unwatched.empty() && !toldUnwatched_) {
        toldUnwatched_ = true;
        err_ << CannotSeeText(device.unwatched) << "\n";
    }
    // A sighting is printed only when its text differs from the last one printed, so a repeated
    // text stays silent.
    if (device.sighting && device.seen != toldSeen_) {
        toldSeen_ = device.seen;
        out_ << (json_ ? SeenEventJson(device.row.SerialNumber(), RecordOf(*device.sighting)) : device.seen)
             << std::endl;
    }
    if (device.stage == DeviceState::Stage::Done) {
        TellOutcome(device);
    } else {
        TellStage(device, now);
    }
}

void SetOutput::TellStage(const DeviceState& device, BatchClock::time_point now) {
    using Stage = DeviceState::Stage;
    const Stage stage = device.stage;
    // Queued is never shown. Because shown_ starts at Checking, the first Checking stage prints
    // nothing either.
    if (stage == Stage::Queued || stage == shown_) return;
    const std::string serial = device.row.SerialNumber();
    const std::string address = device.row.Address();
    const double seconds = device.Seconds(now);
    // With --json, leaving Checking emits a waiting-for-device event exactly once, since shown_
    // then moves on. Checking to WaitingForNetwork thus prints that event and then the
    // waiting-for-network one.
    if (json_ && shown_ == Stage::Checking)
        out_ << NetworkEventJson(HelperWire::kWaitingForDevice, serial, address, seconds) << std::endl;
    // Both entering and leaving WaitingForNetwork print one line; `gone` tells which of the two it
    // is.
    if (stage == Stage::WaitingForNetwork || shown_ == Stage::WaitingForNetwork) {
        const bool gone = stage == Stage::WaitingForNetwork;
        out_ << (json_ ? NetworkEventJson(gone ? HelperWire::kWaitingForNetwork : HelperWire::kNetworkBack, serial,
                                          address, seconds)
                       : gone ? "waiting for the network: no route to " + address
                              : "network back: the route to " + address + " has returned")
             << std::endl;
    }
    shown_ = stage;
}

void SetOutput::TellOutcome(const DeviceState& device) {
    const std::string serial = device.row.SerialNumber();
    const std::string address = device.row.Address();
    // The job's own outcome wins over the supervisor's, and Failed stands in when neither is set.
    const Outcome outcome = device.jobOutcome.value_or(device.outcome.value_or(Outcome::Failed));
    // The stop signal is read when the outcome is told, so ExitStatusFor can tell a run stopped by
    // a signal.
    const int signal = stopSignal_();
    if (outcome == Outcome::Cancelled) log_.Trace("Canceling");
    TraceOutcome(log_, outcome, serial, address);
    status_ = ExitStatusFor(outcome, signal);
    // A job that did not stop overrides whatever status the outcome gave, because its neighbour
    // entry may still be in place.
    if (!device.stopped) {
        log_.Error("The job did not stop within %u ms; the neighbour entry for '%s' may remain",
                   static_cast<unsigned>(AddrixCli::kStopWaitMs), address.c_str());
        status_ = kExitToolFailure;
    }
    if (json_) {
        // The failure details go into the JSON only for a Failed outcome.
        out_ << DeviceJson({serial, address, outcome, status_, device.Seconds(device.ended), std::nullopt,
                            std::nullopt,
                            outcome == Outcome::Failed ? std::optional<SetIPFailure>(device.failure) : std::nullopt})
             << std::endl;
    } else if (const std::string message = OutcomeMessage(outcome, address, serial, &device.failure);
               !message.empty()) {
        out_ << message << std::endl;
    }
    // Only a time-out is followed by the sighting and network summaries.
    if (outcome != Outcome::TimedOut) return;
    // The sighting verdict is given only where frames could be watched. Otherwise the unwatched
    // text said so already.
    if (device.unwatched.empty()) {
        if (json_) {
            out_ << SeenSummaryJson(serial, device.lastFrame ? std::optional<SeenRecord>(RecordOf(*device.lastFrame))
                                                             : std::nullopt)
                 << std::endl;
        } else {
            out_ << SeenVerdictText(serial, device.lastFrame) << std::endl;
        }
    }
    if (json_) {
        out_ << NetworkSummaryJson(serial, device.network.missingMs / 1000.0, device.network.restoredEntries)
             << std::endl;
    } else {
        out_ << NetworkSummaryText(device.network) << std::endl;
    }
}
