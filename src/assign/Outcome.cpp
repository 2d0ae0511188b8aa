/*
 * Keeps one row per outcome and answers every question about an outcome from it. Each lookup goes
 * through DescribeOutcome's linear search, and the message, trace line, exit status and batch
 * ranking are all read from the row it returns.
 */
#include "assign/Outcome.h"

#include "support/Log.h"
#include "support/Macros.h"
#include "support/StringIds.h"

#include <algorithm>
#include <iterator>

namespace {

// Cancelled and NotStarted have no message and no trace line, and their exit status is
// kExitSignalBase, to which ExitStatusFor adds the signal.
constexpr OutcomeRow kOutcomes[] = {
    {Outcome::Assigned, "assigned", "assigned", kIdsAssignSucceeded, OutcomeSeverity::Information,
     "Device '%s' was set to '%s'", false, kExitDone},
    {Outcome::InUse, "in_use", "in use", kIdsAddressInUse, OutcomeSeverity::Warning,
     "Failed to set device '%s' to '%s', address in use", false, kExitAddressInUse},
    {Outcome::TimedOut, "timed_out", "time-out", kIdsAssignFailed, OutcomeSeverity::Error,
     "Failed to set device '%s' to '%s', timout", true, kExitTimedOut},
    {Outcome::Failed, "failed", "failed", kIdsNeighbourEntryFailed, OutcomeSeverity::Warning,
     "Failed to set device '%s' to '%s'", false, kExitToolFailure},
    {Outcome::AddressHeld, "address_held", "held by another run", kIdsAddressHeld, OutcomeSeverity::Warning,
     "Failed to set device '%s' to '%s', address held by another run", false, kExitAddressHeld},
    {Outcome::Cancelled, "cancelled", "cancelled", 0, OutcomeSeverity::Information, nullptr, false, kExitSignalBase},
    {Outcome::NotStarted, "not_started", "not started", 0, OutcomeSeverity::Information, nullptr, false,
     kExitSignalBase},
};

}  // namespace

const OutcomeRow& DescribeOutcome(Outcome outcome) {
    for (const OutcomeRow& row : kOutcomes)
        if (row.outcome == outcome) return row;
    // An outcome without a row falls back to Failed's row; the recursion ends because Failed is in
    // the table.
    return DescribeOutcome(Outcome::Failed);
}

Outcome OutcomeOf(SetIPEvent event) {
    switch (event) {
        case SetIPEvent::Success: return Outcome::Assigned;
        case SetIPEvent::InUse: return Outcome::InUse;
        case SetIPEvent::AddressHeld: return Outcome::AddressHeld;
        // Failed, and any value outside the listed cases, give Failed, so this mapping never
        // yields TimedOut, Cancelled or NotStarted.
        case SetIPEvent::Failed: break;
    }
    return Outcome::Failed;
}

const char* OutcomeName(Outcome outcome) { return DescribeOutcome(outcome).name; }

const char* OutcomeWords(Outcome outcome) { return DescribeOutcome(outcome).words; }

std::string OutcomeMessage(Outcome outcome, const std::string& address, const std::string& serialNumber,
                           const SetIPFailure* failure) {
    const OutcomeRow& row = DescribeOutcome(outcome);
    // A failure's own message id replaces the row's only for Failed, and only when it is non-zero.
    // Cancelled and NotStarted have id 0 and so give an empty string.
    const bool told = outcome == Outcome::Failed && failure && failure->messageId != 0;
    const unsigned messageId = told ? failure->messageId : row.messageId;
    if (messageId == 0) return {};
    std::string message =
        LoadTextWithMacros(messageId, "IPADDRESS=%s;SERIALNBR=%s", address.c_str(), serialNumber.c_str());
    if (told && !failure->reason.empty()) message += "\n\n" + failure->reason;
    return message;
}

void TraceOutcome(const LogScope& scope, Outcome outcome, const std::string& serialNumber, const std::string& address) {
    const OutcomeRow& row = DescribeOutcome(outcome);
    if (!row.traceFormat) return;
    (row.traceUnscoped ? GlobalLogScope : scope).Trace(row.traceFormat, serialNumber.c_str(), address.c_str());
}

int ExitStatusFor(Outcome outcome, int signal) {
    const OutcomeRow& row = DescribeOutcome(outcome);
    // For example, Cancelled by signal 15 gives 128 + 15 = 143, while Assigned gives 0 whatever
    // the signal.
    return row.exitStatus == kExitSignalBase ? kExitSignalBase + signal : row.exitStatus;
}

int MoreSerious(int status, int other) {
    // Least serious first; any signal status ranks above them all.
    constexpr int kOrder[] = {kExitDone, kExitTimedOut, kExitAddressHeld, kExitAddressInUse, kExitToolFailure};
    auto rank = [&kOrder](int value) -> long {
        // For example, 143 ranks 5 + 143 = 148, above every listed status. A status missing from
        // kOrder, such as kExitInvalidInput, ranks 5, just above kExitToolFailure.
        if (value >= kExitSignalBase) return std::size(kOrder) + value;
        auto at = std::find(std::begin(kOrder), std::end(kOrder), value);
        return at - std::begin(kOrder);
    };
    // A tie keeps status. For example, MoreSerious(4, 3) gives 3, because in use ranks 3 and
    // time-out ranks 1.
    return rank(other) > rank(status) ? other : status;
}
