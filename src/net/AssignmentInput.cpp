/*
 * Turns the serial-number text and the four address fields into an AssignmentRequest, or into the
 * first InputRefusal met. ReadAssignmentRequest runs CheckSerialNumber, CheckAddressFilled and
 * CheckAddressUsable in that order and returns at the first refusal. CheckAddressUsable renders
 * the fields as text, tests each field's range and CheckSelectedAddress's verdict, and then
 * compares the address with the host's own addresses and gateways through IsHostRouter.
 * AddressFieldsFromText reads a typed address into the same four fields.
 */
#include "net/AssignmentInput.h"

#include "net/AddressRules.h"
#include "net/NetUtil.h"
#include "platform/Platform.h"
#include "support/Format.h"
#include "support/Log.h"
#include "support/StringIds.h"

#include <algorithm>
#include <cctype>

// Only index 3, the last field, gets 1-254; every other index, including any outside 0-3, gets
// 0-255.
FieldRange AddressFieldRange(int field) { return field == 3 ? FieldRange{1, 254} : FieldRange{0, 255}; }

bool AddressFieldsInRange(const AddressFields& fields) {
    for (int field = 0; field < static_cast<int>(fields.size()); ++field) {
        const FieldRange range = AddressFieldRange(field);
        // An empty field fails just like an out-of-range one; {192,168,1,255} fails because 255 >
        // 254.
        if (!fields[field] || *fields[field] < range.low || *fields[field] > range.high) return false;
    }
    return true;
}

std::string AddressFieldsText(const AddressFields& fields) {
    // One empty field yields the empty string, and CheckAddressFilled refuses on that.
    if (!std::all_of(fields.begin(), fields.end(), [](const std::optional<int>& field) { return field.has_value(); }))
        return {};
    return FormatText("%d.%d.%d.%d", *fields[0], *fields[1], *fields[2], *fields[3]);
}

std::optional<AddressFields> AddressFieldsFromText(const std::string& typed) {
    AddressFields fields;
    size_t field = 0;
    size_t start = 0;
    for (;;) {
        // find returns npos when no dot remains, and the min turns that into the text's end, so
        // the last field runs to the end.
        const size_t end = std::min(typed.find('.', start), typed.size());
        const size_t length = end - start;
        // Refuses a fifth field, an empty field (a leading, trailing or doubled dot, or an empty
        // text) and more than three digits; "1.2.3.4.5" stops here once field is 4.
        if (field == fields.size() || length == 0 || length > 3) return std::nullopt;
        int value = 0;
        for (size_t at = start; at < end; ++at) {
            if (!std::isdigit(static_cast<unsigned char>(typed[at]))) return std::nullopt;
            value = value * 10 + (typed[at] - '0');
        }
        fields[field++] = value;
        if (end == typed.size()) break;
        start = end + 1;
    }
    // Fewer than four fields, as in "10.0.1".
    if (field != fields.size()) return std::nullopt;
    return fields;
}

std::variant<MacAddress, InputRefusal> CheckSerialNumber(const std::string& fieldText) {
    const std::optional<MacAddress> device = MacAddress::FromSerialNumber(fieldText.c_str());
    // A text that does not parse and a group or all-zero address get the same refusal, with no
    // address text.
    if (!device || !device->IsDevice()) return InputRefusal{kIdsInvalidSerialNumber, {}};
    return *device;
}

std::optional<InputRefusal> CheckAddressFilled(const AddressFields& fields) {
    if (AddressFieldsText(fields).empty()) return InputRefusal{kIdsInvalidAddress, {}};
    return std::nullopt;
}

std::variant<IPv4Address, InputRefusal> CheckAddressUsable(const AddressFields& fields) {
    const std::string text = AddressFieldsText(fields);
    // A field out of its range is refused as typed, never brought into it.
    const AddressVerdict verdict =
        AddressFieldsInRange(fields) ? CheckSelectedAddress(text.c_str()) : AddressVerdict::NotValid;
    if (verdict == AddressVerdict::NotValid) return InputRefusal{kIdsAddressNotValid, text};
    if (verdict == AddressVerdict::NotReachable) return InputRefusal{kIdsAddressNotOnLocalSubnet, text};
    // Reaching this line means AddressFieldsInRange held, so each field is 0-255 and the narrowing
    // cast loses nothing.
    const uint8_t bytes[4] = {static_cast<uint8_t>(*fields[0]), static_cast<uint8_t>(*fields[1]),
                              static_cast<uint8_t>(*fields[2]), static_cast<uint8_t>(*fields[3])};
    const IPv4Address address = IPv4Address::FromBytes(bytes);
    // The router test runs last, only for an address already judged valid and reachable.
    if (IsHostRouter(address)) return InputRefusal{kIdsAddressIsRouter, text};
    return address;
}

bool IsHostRouter(IPv4Address address) {
    const std::optional<HostRouters> routers = Platform::Current().ListRouters();
    if (!routers) {
        // Nothing to compare with: the other checks still hold.
        GlobalLogScope.Error("IsHostRouter - the host's routes cannot be read, '%s' is not checked",
                             address.ToText().c_str());
        return false;
    }
    // An exact match against each list; a list may be empty.
    const auto named = [&address](const std::vector<IPv4Address>& list) {
        return std::find(list.begin(), list.end(), address) != list.end();
    };
    return named(routers->ownAddresses) || named(routers->gateways);
}

std::variant<AssignmentRequest, InputRefusal> ReadAssignmentRequest(const std::string& serialNumberFieldText,
                                                                    const AddressFields& fields, uint32_t intervalMs,
                                                                    std::chrono::seconds timeout) {
    const std::variant<MacAddress, InputRefusal> device = CheckSerialNumber(serialNumberFieldText);
    // The serial number is checked first, so input wrong in both fields is refused with
    // kIdsInvalidSerialNumber.
    if (const InputRefusal* refusal = std::get_if<InputRefusal>(&device)) return *refusal;
    if (std::optional<InputRefusal> refusal = CheckAddressFilled(fields)) return *refusal;
    const std::variant<IPv4Address, InputRefusal> address = CheckAddressUsable(fields);
    if (const InputRefusal* refusal = std::get_if<InputRefusal>(&address)) return *refusal;
    // Both variants hold values here, because each refusal has already returned.
    return AssignmentRequest{std::get<MacAddress>(device), std::get<IPv4Address>(address), intervalMs, timeout};
}
