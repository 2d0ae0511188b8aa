// How one device's assignment ended, and the one table that says, for each
// ending, what every front end makes of it: the message the user reads, the
// trace line, the word in JSON and CSV output, the words of a progress line,
// the exit status of `addrix-cli` and how serious it is beside the others.
#pragma once

#include "assign/SetIP.h"
#include "assign/SetIPListener.h"

#include <string>

class LogScope;

enum class Outcome {
    Assigned,     // the device answered at its new address
    InUse,        // another host answered at the address; nothing was changed
    TimedOut,     // no answer from the device in time
    Failed,       // the tool could not do its part (entry refused, no worker)
    AddressHeld,  // another run holds the address
    Cancelled,    // a stop signal ended the job
    NotStarted,   // a stop signal came before the job started
};

// What a message box does with an outcome's message.
enum class OutcomeSeverity { Information, Warning, Error };

// The exit statuses of `addrix-cli`.
enum ExitStatus : int {
    kExitDone = 0,
    kExitToolFailure = 1,
    kExitInvalidInput = 2,
    kExitAddressInUse = 3,
    kExitTimedOut = 4,
    kExitNoDevice = 5,
    kExitAddressHeld = 6,   // another run holds the address
    kExitSignalBase = 128,  // plus the signal's number
};

struct OutcomeRow {
    Outcome outcome;
    // The stable name in JSON and CSV output: "assigned", "in_use", ...
    const char* name;
    // The words a person reads in progress lines and summaries.
    const char* words;
    // The message shown for it, with IPADDRESS and SERIALNBR; 0: none.
    unsigned messageId;
    OutcomeSeverity severity;
    // The trace line, with the serial number and the address; null: none.
    const char* traceFormat;
    // The trace line is written without a scope of its own.
    bool traceUnscoped;
    // The exit status; for a stop signal, kExitSignalBase plus the signal.
    int exitStatus;
};

const OutcomeRow& DescribeOutcome(Outcome outcome);
// The outcome a job reported.
Outcome OutcomeOf(SetIPEvent event);

const char* OutcomeName(Outcome outcome);
const char* OutcomeWords(Outcome outcome);
// The outcome's message for `address` and `serialNumber`; empty when it has
// none. A failure that says why replaces the plain message with its own and
// tells its reason after it.
std::string OutcomeMessage(Outcome outcome, const std::string& address, const std::string& serialNumber,
                           const SetIPFailure* failure = nullptr);
// Writes the outcome's trace line, if it has one, through `scope`.
void TraceOutcome(const LogScope& scope, Outcome outcome, const std::string& serialNumber, const std::string& address);

// The exit status of a run with this single outcome; `signal` is the stop
// signal's number for Cancelled and NotStarted.
int ExitStatusFor(Outcome outcome, int signal);

// Of two exit statuses of device outcomes, the one a batch ends with: a stop
// signal first, then the tool's failure (1), an address in use (3), an
// address held by another run (6), a time-out (4), and success (0) last.
int MoreSerious(int status, int other);
