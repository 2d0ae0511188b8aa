/*
 * Turns the records of the CLI's commands into one-line JSON objects. Each is built as an ordered
 * object, so its fields come out in the order they are set here. Each function handles absent
 * values in its own way: DeviceJson and SeenSummaryJson leave out fields that do not apply, and
 * WatchJson writes null for absent texts. The functions that carry free texts from the list, the
 * device or the system dump with the replace error handler, so bytes that are not valid UTF-8
 * become U+FFFD instead of making the dump throw.
 */
#include "cli/JsonOutput.h"

#include "assign/HelperWire.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// Milliseconds are enough for times a person or a script compares.
double Rounded(double value, double step) { return std::round(value / step) * step; }

}  // namespace

std::string DeviceJson(const DeviceRecord& record) {
    nlohmann::ordered_json object;
    // An absent optional leaves its field out, so line and label appear only when the record
    // carries them.
    if (record.line) object[HelperWire::kLine] = *record.line;
    object[HelperWire::kSerial] = record.serialNumber;
    object[HelperWire::kAddress] = record.address;
    if (record.label) object[HelperWire::kLabel] = *record.label;
    object[HelperWire::kOutcome] = OutcomeName(record.outcome);
    object[HelperWire::kExit] = record.exitStatus;
    // Rounded divides by the step, rounds to a whole number and multiplies back: 1.23456 s with
    // step 0.001 gives 1234.56, then 1235, then 1.235.
    object[HelperWire::kSeconds] = Rounded(record.seconds, 0.001);
    // A failure with message id 0 writes neither message_id nor reason, and an empty reason is
    // left out as well.
    if (record.failure && record.failure->messageId != 0) {
        object[HelperWire::kMessageId] = record.failure->messageId;
        if (!record.failure->reason.empty()) object[HelperWire::kReason] = record.failure->reason;
    }
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string HomeJson(const std::string& address, bool found, int exitStatus) {
    nlohmann::ordered_json object;
    object[HelperWire::kAddress] = address;
    object[HelperWire::kOutcome] = found ? HelperWire::kFound : HelperWire::kNoDevice;
    if (found) object[HelperWire::kUrl] = "http://" + address;
    object[HelperWire::kExit] = exitStatus;
    return object.dump();
}

std::string ScanJson(const ScanRecord& record) {
    nlohmann::ordered_json object;
    object["address"] = record.address;
    object["mac"] = record.mac;
    // Round-trip times keep hundredths of a millisecond: 2.3456 gives 234.56, then 235, then 2.35.
    object["rtt_ms"] = Rounded(record.rttMs, 0.01);
    object["maker"] = record.maker;
    object["interface"] = record.interface;
    return object.dump();
}

std::string WatchJson(const WatchRecord& record) {
    // Absent texts become JSON null, while the record's other empty strings are written as "".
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
    object[HelperWire::kEvent] = HelperWire::kDeviceSeen;
    object[HelperWire::kSerial] = serialNumber;
    object[HelperWire::kKind] = record.kind;
    object[HelperWire::kDetails] = record.details;
    object[HelperWire::kTime] = record.time;
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string SeenSummaryJson(const std::string& serialNumber, const std::optional<SeenRecord>& last) {
    nlohmann::ordered_json object;
    object[HelperWire::kEvent] = HelperWire::kSeenSummary;
    object[HelperWire::kSerial] = serialNumber;
    // seen is always written; kind, details and time follow only when there was a sighting.
    object[HelperWire::kSeen] = last.has_value();
    if (last) {
        object[HelperWire::kKind] = last->kind;
        object[HelperWire::kDetails] = last->details;
        object[HelperWire::kTime] = last->time;
    }
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string NetworkEventJson(const std::string& event, const std::string& serialNumber, const std::string& address,
                             double seconds) {
    nlohmann::ordered_json object;
    object[HelperWire::kEvent] = event;
    object[HelperWire::kSerial] = serialNumber;
    object[HelperWire::kAddress] = address;
    // Rounds to milliseconds as Rounded does with step 0.001: 4.2006 s gives 4200.6, then 4201,
    // then 4.201.
    object[HelperWire::kSeconds] = std::round(seconds * 1000) / 1000;
    return object.dump();
}

std::string NetworkSummaryJson(const std::string& serialNumber, double missingSeconds, unsigned restoredEntries) {
    nlohmann::ordered_json object;
    object[HelperWire::kEvent] = HelperWire::kNetworkSummary;
    object[HelperWire::kSerial] = serialNumber;
    object[HelperWire::kNetworkMissingSeconds] = std::round(missingSeconds * 1000) / 1000;
    object[HelperWire::kEntryRestored] = restoredEntries;
    return object.dump();
}
