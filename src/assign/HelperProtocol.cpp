#include "assign/HelperProtocol.h"

#include "support/Log.h"

#include <nlohmann/json.hpp>

namespace {

std::optional<Outcome> OutcomeNamed(const std::string& name) {
    for (Outcome outcome : {Outcome::Assigned, Outcome::InUse, Outcome::TimedOut, Outcome::Failed,
                            Outcome::AddressHeld, Outcome::Cancelled, Outcome::NotStarted}) {
        if (name == OutcomeName(outcome)) return outcome;
    }
    return std::nullopt;
}

// A field of `object` of the JSON type `type`, or null.
const nlohmann::json* Field(const nlohmann::json& object, const char* name, nlohmann::json::value_t type) {
    const auto found = object.find(name);
    if (found == object.end() || found->type() != type) return nullptr;
    return &*found;
}

const nlohmann::json* StringField(const nlohmann::json& object, const char* name) {
    return Field(object, name, nlohmann::json::value_t::string);
}

// A whole number of `object` in 0..limit.
std::optional<uint64_t> CountField(const nlohmann::json& object, const char* name, uint64_t limit) {
    const nlohmann::json* field = Field(object, name, nlohmann::json::value_t::number_unsigned);
    if (!field || field->get<uint64_t>() > limit) return std::nullopt;
    return field->get<uint64_t>();
}

HelperLine ReadEvent(const nlohmann::json& object, const std::string& event) {
    if (event == "waiting_for_device" || event == "network_back") return HelperStage{SetIPStage::WaitingForDevice};
    if (event == "waiting_for_network") return HelperStage{SetIPStage::WaitingForNetwork};
    if (event == "network_summary") {
        const auto missing = object.find("network_missing_seconds");
        const std::optional<uint64_t> restored = CountField(object, "entry_restored", UINT32_MAX);
        if (missing == object.end() || !missing->is_number() || !restored) return {};
        const double seconds = missing->get<double>();
        if (!(seconds >= 0 && seconds <= UINT32_MAX / 1000.0)) return {};
        return HelperNetworkSummary{{static_cast<uint32_t>(seconds * 1000), static_cast<unsigned>(*restored)}};
    }
    return {};
}

HelperLine ReadOutcome(const nlohmann::json& object, const std::string& name) {
    if (object.contains("url") || name == "found" || name == "no_device") return HelperHomeAnswer{name == "found"};
    const std::optional<Outcome> outcome = OutcomeNamed(name);
    if (!outcome) return {};
    HelperOutcome read{*outcome, {}};
    if (const std::optional<uint64_t> id = CountField(object, "message_id", UINT32_MAX)) {
        read.failure.messageId = static_cast<unsigned>(*id);
        if (const nlohmann::json* reason = StringField(object, "reason")) read.failure.reason = reason->get<std::string>();
    }
    return read;
}

}  // namespace

std::vector<std::string> HelperSetArguments(const AssignmentRequest& request) {
    return {"--verbose",
            "set",
            request.device.ToSerialNumber(),
            request.address.ToText(),
            "--interval",
            std::to_string(request.intervalMs),
            "--timeout",
            std::to_string((request.timeout + kHelperGrace).count()),
            "--json",
            "--stop-on-eof"};
}

std::vector<std::string> HelperHomeArguments(const std::string& address) {
    return {"--verbose", "home", address, "--json"};
}

HelperLine ReadHelperLine(const std::string& line) {
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object()) return {};
    if (const nlohmann::json* event = StringField(object, "event")) return ReadEvent(object, event->get<std::string>());
    if (const nlohmann::json* outcome = StringField(object, "outcome"))
        return ReadOutcome(object, outcome->get<std::string>());
    return {};
}

std::optional<int> HelperLogLevel(const std::string& line, const std::string& moduleTag) {
    if (line.compare(0, moduleTag.size(), moduleTag) != 0) return std::nullopt;
    const std::string tag = line.substr(moduleTag.size(), 3);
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
