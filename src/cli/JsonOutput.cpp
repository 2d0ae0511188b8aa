#include "cli/JsonOutput.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// Milliseconds are enough for times a person or a script compares.
double Rounded(double value, double step) { return std::round(value / step) * step; }

}  // namespace

std::string DeviceJson(const DeviceRecord& record) {
    nlohmann::ordered_json object;
    if (record.line) object["line"] = *record.line;
    object["serial"] = record.serialNumber;
    object["address"] = record.address;
    if (record.label) object["label"] = *record.label;
    object["outcome"] = OutcomeName(record.outcome);
    object["exit"] = record.exitStatus;
    object["seconds"] = Rounded(record.seconds, 0.001);
    if (record.failure && record.failure->messageId != 0) {
        object["message_id"] = record.failure->messageId;
        if (!record.failure->reason.empty()) object["reason"] = record.failure->reason;
    }
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string HomeJson(const std::string& address, bool found, int exitStatus) {
    nlohmann::ordered_json object;
    object["address"] = address;
    object["outcome"] = found ? "found" : "no_device";
    if (found) object["url"] = "http://" + address;
    object["exit"] = exitStatus;
    return object.dump();
}

std::string ScanJson(const ScanRecord& record) {
    nlohmann::ordered_json object;
    object["address"] = record.address;
    object["mac"] = record.mac;
    object["rtt_ms"] = Rounded(record.rttMs, 0.01);
    object["maker"] = record.maker;
    object["interface"] = record.interface;
    return object.dump();
}

std::string WatchJson(const WatchRecord& record) {
    auto textOrNull = [](const std::optional<std::string>& text) {
        return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    };
    nlohmann::ordered_json object;
    object["mac"] = record.mac;
    object["serial"] = record.serial;
    object["kind"] = record.kind;
    object["target"] = textOrNull(record.target);
    object["details"] = record.details;
    object["host_name"] = record.hostName;
    object["vendor_class"] = record.vendorClass;
    object["requested_address"] = textOrNull(record.requestedAddress);
    object["system_name"] = record.systemName;
    object["address"] = textOrNull(record.address);
    object["interface"] = record.interface;
    object["first_seen"] = record.firstSeen;
    object["last_seen"] = record.lastSeen;
    object["frames"] = record.frames;
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string SeenEventJson(const std::string& serialNumber, const SeenRecord& record) {
    nlohmann::ordered_json object;
    object["event"] = "device_seen";
    object["serial"] = serialNumber;
    object["kind"] = record.kind;
    object["details"] = record.details;
    object["time"] = record.time;
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string SeenSummaryJson(const std::string& serialNumber, const std::optional<SeenRecord>& last) {
    nlohmann::ordered_json object;
    object["event"] = "seen_summary";
    object["serial"] = serialNumber;
    object["seen"] = last.has_value();
    if (last) {
        object["kind"] = last->kind;
        object["details"] = last->details;
        object["time"] = last->time;
    }
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string NetworkEventJson(const std::string& event, const std::string& serialNumber, const std::string& address,
                             double seconds) {
    nlohmann::ordered_json object;
    object["event"] = event;
    object["serial"] = serialNumber;
    object["address"] = address;
    object["seconds"] = std::round(seconds * 1000) / 1000;
    return object.dump();
}

std::string NetworkSummaryJson(const std::string& serialNumber, double missingSeconds, unsigned restoredEntries) {
    nlohmann::ordered_json object;
    object["event"] = "network_summary";
    object["serial"] = serialNumber;
    object["network_missing_seconds"] = std::round(missingSeconds * 1000) / 1000;
    object["entry_restored"] = restoredEntries;
    return object.dump();
}
