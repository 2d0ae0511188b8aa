// The one place where the user's two texts become an assignment's request:
// the serial number field and the four address fields are checked in the
// dialog's order, and each check either gives its value or refuses with the
// message the user is shown. The dialog's field exchange, `addrix-cli set`
// and every row of a batch read their input here.
#pragma once

#include "values/AddressFields.h"
#include "values/AssignmentRequest.h"
#include "values/IPv4Address.h"
#include "values/MacAddress.h"

#include <array>
#include <optional>
#include <string>
#include <variant>

// The range each address field is meant to take: 0 to 255, the last 1 to 254.
struct FieldRange {
    int low;
    int high;
};
FieldRange AddressFieldRange(int field);
// All four fields filled and each within its range.
bool AddressFieldsInRange(const AddressFields& fields);
// The dotted-quad text of four filled fields, "%d.%d.%d.%d" of the values as
// typed, so that no leading zero ever leaves the control; empty unless all
// four fields are filled.
std::string AddressFieldsText(const AddressFields& fields);

// A typed address as the four-field control would hold it: four fields of
// one to three decimal digits each, read as decimal (010 is 10). Absent for
// any other text, as when the control has a blank field.
std::optional<AddressFields> AddressFieldsFromText(const std::string& typed);

// A check that refused the input: the message to show (202, 203, 211, 209
// or 210) and the address text its IPADDRESS macro names, where it has one.
struct InputRefusal {
    unsigned messageId = 0;
    std::string addressText;

    friend bool operator==(const InputRefusal&, const InputRefusal&) = default;
};

// Twelve hexadecimal digits naming a single device, else 202. Either case
// is read, as the upper-case field would show the digits.
std::variant<MacAddress, InputRefusal> CheckSerialNumber(const std::string& fieldText);
// All four fields filled, else 203.
std::optional<InputRefusal> CheckAddressFilled(const AddressFields& fields);
// Every field within its range and the address valid, else 211; where the
// system has a subnet check, on a local subnet, else 209; neither the host's
// own address nor one of its routers, else 210. Assumes filled fields
// (CheckAddressFilled first). Changes nothing on the host.
std::variant<IPv4Address, InputRefusal> CheckAddressUsable(const AddressFields& fields);

// Whether `address` is one of the host's own or a next hop of one of its
// routes (a default gateway or any other route's gateway): binding it to a
// device would take the host's own traffic, or its way out, to that device.
// False when the system cannot tell, which the log records.
bool IsHostRouter(IPv4Address address);

// All the checks in order: the request with `intervalMs` and `timeout`, or
// the first refusal.
std::variant<AssignmentRequest, InputRefusal> ReadAssignmentRequest(
    const std::string& serialNumberFieldText, const AddressFields& fields,
    uint32_t intervalMs = AssignmentRequest::kEchoWindowMs,
    std::chrono::seconds timeout = AssignmentRequest::kAttemptTime);
