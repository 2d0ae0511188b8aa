// What a front end without network rights says to the helper that holds
// them (addrix-cli), and what it reads back: the helper's arguments for one
// job or one home-page lookup, and its lines of --json output in the job's
// own terms, read by one reader for every caller. Lines it does not know are
// skipped, so that the helper may add events and fields. The words on the
// wire are those of HelperWire.h, which the helper's writer uses too.
#pragma once

#include "assign/Outcome.h"
#include "assign/SetIP.h"
#include "values/AssignmentRequest.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The helper's run outlasts the front end's own time-out by this much, so
// that the front end always decides when an attempt has timed out.
constexpr std::chrono::seconds kHelperGrace{60};

// `set` for `request`: JSON lines, diagnostic lines on its error output, and
// a stop when its input ends.
std::vector<std::string> HelperSetArguments(const AssignmentRequest& request);
// `home` for the address text, JSON only: the front end opens the page itself.
std::vector<std::string> HelperHomeArguments(const std::string& address);

// The job entered a stage.
struct HelperStage {
    SetIPStage stage;
};
// The job's outcome, with why it failed where the helper said, and the
// helper's exit status for it (-1 when not told).
struct HelperOutcome {
    Outcome outcome;
    SetIPFailure failure;
    int exitStatus = -1;
};
// After a time-out: what the network did over the whole run.
struct HelperNetworkSummary {
    SetIPNetworkReport report;
};
// The answer of `home`.
struct HelperHomeAnswer {
    bool found;
};
using HelperLine = std::variant<std::monostate, HelperStage, HelperOutcome, HelperNetworkSummary, HelperHomeAnswer>;

// One line of the helper's output; monostate for anything else, a line that
// is no JSON object or lacks what its kind needs included.
HelperLine ReadHelperLine(const std::string& line);

class ChildProgram;

// Reads a helper's two streams until both end or `deadline` passes (none:
// no limit): its diagnostic lines join this process's log, each other line
// of its error output (its own messages) goes to `onMessage`, and each line
// of its output, read, to `onLine`. False when the deadline passed first.
struct HelperListener {
    std::function<void(const HelperLine&)> onLine;
    std::function<void(const std::string&)> onMessage;
};
bool ReadHelperOutput(ChildProgram& child, const HelperListener& listener,
                      std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

// The log level of one of the helper's diagnostic lines ("QRM:D:...", with
// the module tag given), or nothing for any other line of its error output.
std::optional<int> HelperLogLevel(const std::string& line, const std::string& moduleTag);
// Passes one line of the helper's error output on to this process's log at
// its own level when it is one of its diagnostic lines; false for any other
// line (one of its error messages).
bool RelayHelperLogLine(const std::string& line);
