// The commands of addrix-cli. Each returns the process's exit status;
// message texts go to `out` (outcomes) and `err` (refused input). Each
// reaches the system through the services it is handed.
#pragma once

#include "assign/HelperWire.h"
#include "assign/Outcome.h"
#include "cli/CliServices.h"
#include "cli/CommandLine.h"
#include "values/AssignmentRequest.h"

#include <chrono>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace AddrixCli {


// The request read from the typed texts as the dialog reads its fields, or
// the message of the first check that refuses them, in the dialog's order:
// serial number (202), address complete (203), address valid (211), on a
// local subnet (209).
struct CheckedInput {
    std::optional<AssignmentRequest> request;
    // The request's serial number and address as the dialog's fields show them.
    std::string serialNumber;
    std::string address;
    std::optional<std::string> refusal;
};
CheckedInput CheckSetInput(const std::string& typedSerialNumber, const std::string& typedAddress,
                           uint32_t intervalMs = AssignmentRequest::kEchoWindowMs,
                           std::chrono::seconds timeout = AssignmentRequest::kAttemptTime);

// How long a job's worker may take to finish once it is stopped.
constexpr uint32_t kStopWaitMs = HelperWire::kStopWaitMs;

// "set": checks the input, then runs one assignment job until it reports,
// its time runs out, or a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT)
// cancels it. The outcome is written once the job has ended and removed
// its neighbour entry.
int Set(const CliServices& services, const CommandLine& line, std::ostream& out, std::ostream& err);

// "batch": reads and checks the whole device list (from `in` for "-"),
// then assigns every device as "set" does, several at once, showing the
// progress on `out`, redrawn in place when `outIsTerminal`.
int Batch(const CliServices& services, const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err, bool outIsTerminal);

// "home": checks the address as the dialog's address check does (incomplete
// 203, not valid 211, a multicast or reserved address too), then up to four
// pings, then the device's home-page URL.
int Home(const CliServices& services, const CommandLine& line, std::ostream& out, std::ostream& err);

// "clean": removes every neighbour entry with our tag that no live run owns
// (its address lock can be taken), writing one line for each to `out`:
// "removed ADDRESS lladdr MAC dev INTERFACE". Entries of live runs and
// entries without the tag stay. 1 when an entry could not be removed.
int Clean(const CliServices& services, const CommandLine& line, std::ostream& out, std::ostream& err);

// "--version": the line of the About box, the application name and the file
// version ("TARVIK Addrix 1.00.005.000"), filled in as the About box fills it.
int Version(Programs& programs, std::ostream& out);

}  // namespace AddrixCli
