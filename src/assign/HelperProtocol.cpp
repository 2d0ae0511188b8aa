/*
 * Turns a job into the helper's command line, and the helper's output back into typed HelperLine
 * values. ReadHelperOutput drives the reading. Each error-output line goes to RelayHelperLogLine,
 * which logs it when HelperLogLevel finds the module tag and a known level after it; otherwise the
 * line goes to onMessage. Each output line goes through ReadHelperLine, which parses it as JSON.
 * An object with a string "event" goes to ReadEvent, and one with a string "outcome" goes to
 * ReadOutcome. Anything unreadable becomes monostate rather than an error.
 */
#include "assign/HelperProtocol.h"

#include "assign/HelperWire.h"
#include "platform/Programs.h"
#include "support/Log.h"

#include <nlohmann/json.hpp>

namespace {

// Inverts OutcomeName by trying all seven outcomes in turn; a name none of them has gives nullopt,
// and ReadOutcome then drops the line.
std::optional<Outcome> OutcomeNamed(const std::string& name) {
    for (Outcome outcome : {Outcome::Assigned, Outcome::InUse, Outcome::TimedOut, Outcome::Failed,
                            Outcome::AddressHeld, Outcome::Cancelled, Outcome::NotStarted}) {
        if (name == OutcomeName(outcome)) return outcome;
    }
    return std::nullopt;
}

// A field of `object` of the JSON type `type`, or null.
const nlohmann::json* Field(const nlohmann::json& object, const char* name, nlohmann::json::value_t type) {
    // A missing field and a field of another JSON type are treated alike, so callers cannot tell
    // them apart.
    const auto found = object.find(name);
    if (found == object.end() || found->type() != type) return nullptr;
    return &*found;
}

const nlohmann::json* StringField(const nlohmann::json& object, const char* name) {
    return Field(object, name, nlohmann::json::value_t::string);
}

// A whole number of `object` in 0..limit.
std::optional<uint64_t> CountField(const nlohmann::json& object, const char* name, uint64_t limit) {
    // nlohmann keeps a non-negative whole number as number_unsigned, so -1 (number_integer) and
    // 3.0 (number_float) are refused here, as are values above limit.
    const nlohmann::json* field = Field(object, name, nlohmann::json::value_t::number_unsigned);
    if (!field || field->get<uint64_t>() > limit) return std::nullopt;
    return field->get<uint64_t>();
}

HelperLine ReadEvent(const nlohmann::json& object, const std::string& event) {
    using namespace HelperWire;
    // network_back maps to WaitingForDevice because, once a route is back, the job is again
    // waiting for its device, as SetIP's HoldEntry shows.
    if (event == kWaitingForDevice || event == kNetworkBack) return HelperStage{SetIPStage::WaitingForDevice};
    if (event == kWaitingForNetwork) return HelperStage{SetIPStage::WaitingForNetwork};
    if (event == kNetworkSummary) {
        const auto missing = object.find(kNetworkMissingSeconds);
        const std::optional<uint64_t> restored = CountField(object, kEntryRestored, UINT32_MAX);
        // The missing time may be any JSON number, fractions included, but the restored count must
        // be a whole number up to UINT32_MAX; without either, the summary is dropped.
        if (missing == object.end() || !missing->is_number() || !restored) return {};
        const double seconds = missing->get<double>();
        // The upper bound keeps the milliseconds within uint32_t. For example, 2.5 s gives 2500
        // ms, and 0.0015 s truncates to 1 ms.
        if (!(seconds >= 0 && seconds <= UINT32_MAX / 1000.0)) return {};
        return HelperNetworkSummary{{static_cast<uint32_t>(seconds * 1000), static_cast<unsigned>(*restored)}};
    }
    return {};
}

HelperLine ReadOutcome(const nlohmann::json& object, const std::string& name) {
    using namespace HelperWire;
    // A url field, or the word found or no_device, marks the answer to home, and this is checked
    // before the outcome table. Only found counts as found, so an object with a url and any other
    // outcome reads as not found.
    if (object.contains(kUrl) || name == kFound || name == kNoDevice) return HelperHomeAnswer{name == kFound};
    const std::optional<Outcome> outcome = OutcomeNamed(name);
    if (!outcome) return {};
    HelperOutcome read{*outcome, {}};
    // An exit outside 0..255, or of another JSON type, leaves exitStatus at -1.
    if (const std::optional<uint64_t> exit = CountField(object, kExit, 255)) read.exitStatus = static_cast<int>(*exit);
    // The reason is kept only beside a message id, since OutcomeMessage uses it only then; a
    // message_id of 0 is stored, and OutcomeMessage treats it as no message told.
    if (const std::optional<uint64_t> id = CountField(object, kMessageId, UINT32_MAX)) {
        read.failure.messageId = static_cast<unsigned>(*id);
        if (const nlohmann::json* reason = StringField(object, kReason)) read.failure.reason = reason->get<std::string>();
    }
    return read;
}

}  // namespace

std::vector<std::string> HelperSetArguments(const AssignmentRequest& request) {
    using namespace HelperWire;
    // The time-out given is the request's own plus kHelperGrace, counted in the finer unit of the
    // two, so the helper's run outlasts the front end's wait.
    return {kVerboseOption,
            kSetCommand,
            request.device.ToSerialNumber(),
            request.address.ToText(),
            kIntervalOption,
            std::to_string(request.intervalMs),
            kTimeoutOption,
            std::to_string((request.timeout + kHelperGrace).count()),
            kJsonOption,
            kStopOnEofOption};
}

std::vector<std::string> HelperHomeArguments(const std::string& address) {
    using namespace HelperWire;
    return {kVerboseOption, kHomeCommand, address, kJsonOption};
}

HelperLine ReadHelperLine(const std::string& line) {
    // Parsing with exceptions off yields a discarded value for malformed text, which is not an
    // object, so a bad line gives monostate.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object()) return {};
    // An object with both a string event and a string outcome is read as an event.
    if (const nlohmann::json* event = StringField(object, HelperWire::kEvent)) return ReadEvent(object, event->get<std::string>());
    if (const nlohmann::json* outcome = StringField(object, HelperWire::kOutcome))
        return ReadOutcome(object, outcome->get<std::string>());
    return {};
}

bool ReadHelperOutput(ChildProgram& child, const HelperListener& listener,
                      std::optional<std::chrono::steady_clock::time_point> deadline) {
    // Without a deadline a read waits this long before it looks again.
    constexpr std::chrono::milliseconds kReadSlice{1000};
    std::string line;
    ChildProgram::Stream stream = ChildProgram::Stream::Output;
    for (;;) {
        std::chrono::milliseconds wait = kReadSlice;
        if (deadline) {
            // duration_cast truncates, so less than a millisecond left counts as none and the
            // function returns false; without a deadline, each read waits kReadSlice.
            wait = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (wait.count() <= 0) return false;
        }
        const ChildProgram::ReadStatus status = child.ReadLine(line, stream, static_cast<uint32_t>(wait.count()));
        if (status == ChildProgram::ReadStatus::Ended) return true;
        // Any status other than a line or the end just loops and checks the deadline again, so
        // without a deadline only Ended stops the loop.
        if (status != ChildProgram::ReadStatus::Line) continue;
        if (stream == ChildProgram::Stream::Error) {
            // A recognised diagnostic line goes to the log only; any other error-output line
            // reaches onMessage, if one is set.
            if (!RelayHelperLogLine(line) && listener.onMessage) listener.onMessage(line);
            continue;
        }
        if (listener.onLine) listener.onLine(ReadHelperLine(line));
    }
}

std::optional<int> HelperLogLevel(const std::string& line, const std::string& moduleTag) {
    // A line shorter than the tag, or one that starts otherwise, fails the compare; a line that is
    // only the tag leaves an empty tag below, which matches none.
    if (line.compare(0, moduleTag.size(), moduleTag) != 0) return std::nullopt;
    const std::string tag = line.substr(moduleTag.size(), 3);
    // Only three entries of kLogLevelTags are recognised; a line with any other level after the
    // module tag counts as a message, not a diagnostic.
    if (tag == kLogLevelTags[3]) return kLogError;
    if (tag == kLogLevelTags[6]) return kLogTrace;
    if (tag == kLogLevelTags[7]) return kLogDebug;
    return std::nullopt;
}

bool RelayHelperLogLine(const std::string& line) {
    const std::optional<int> level = HelperLogLevel(line, Log::Instance().ModuleTag());
    if (!level) return false;
    Log::Instance().Output(*level, line.c_str());
    return true;
}
