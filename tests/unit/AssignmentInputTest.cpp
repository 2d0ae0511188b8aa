#include "net/AssignmentInput.h"

#include "net/NetUtil.h"
#include "platform/fake/FakePlatform.h"
#include "support/StringIds.h"

#include <gtest/gtest.h>

namespace {

// Only the shape is judged here: four dot-separated runs of one to three digits, with nothing
// before, after or between them. So 1000 is refused because it has four digits, while 999 passes.
TEST(AddressFieldsFromTextTest, ReadsFourFieldsOfOneToThreeDecimalDigits) {
    const struct {
        const char* typed;
        std::optional<AddressFields> fields;
    } cases[] = {
        {"192.168.1.90", AddressFields{192, 168, 1, 90}},
        // Decimal even with leading zeros: 010 is ten, never eight.
        {"010.001.002.050", AddressFields{10, 1, 2, 50}},
        // Out of range is still four fields; the range is the next check's.
        {"999.1.1.1", AddressFields{999, 1, 1, 1}},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1..3.4", std::nullopt},
        {"1.2.3.", std::nullopt},
        {".1.2.3", std::nullopt},
        {"1.2.3.1000", std::nullopt},
        {"1.2.3.-4", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"host.example", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(AddressFieldsFromText(c.typed), c.fields);
    }
}

// Twelve hex digits of either case with no separators are accepted and come back upper case. A
// wrong length, dashes, a group address or all zeros each give the same refusal with empty text.
TEST(CheckSerialNumberTest, GivesTheDeviceOrMessage202) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"02C0A7A1B2C3", true},
        {"02c0a7a1b2c3", true},
        {"02C0A7A1B2C", false},
        {"02C0A7A1B2C3D", false},
        {"02-C0-A7-A1-B2-C3", false},
        {"01C0A7A1B2C3", false},  // a group address names no single device
        {"000000000000", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::variant<MacAddress, InputRefusal> checked = CheckSerialNumber(c.text);
        if (c.accepted) {
            ASSERT_TRUE(std::holds_alternative<MacAddress>(checked));
            EXPECT_EQ(std::get<MacAddress>(checked).ToSerialNumber(), "02C0A7A1B2C3");
        } else {
            // If a case meant to fail were accepted, std::get would throw here and the test would
            // fail at this line.
            EXPECT_EQ(std::get<InputRefusal>(checked), (InputRefusal{kIdsInvalidSerialNumber, ""}));
        }
    }
}

class ReadAssignmentRequestTest : public ::testing::Test {
protected:
    ReadAssignmentRequestTest() {
        platform->adapters = AdapterList{AdapterList::Status::Ok, {{{{"192.168.1.20", "255.255.255.0"}}}}};
        platform->osVersion = OsVersion{kPlatformOther, 0, 0};
        // The class is reset both here and in the destructor, so no test reads an OS class left by
        // another.
        ResetOsVersionClassForTesting();
    }
    ~ReadAssignmentRequestTest() override { ResetOsVersionClassForTesting(); }

    ScopedFakePlatform platform;
};

// The checks run in the dialog's order, and the first refusal is the answer.
TEST_F(ReadAssignmentRequestTest, TheFirstRefusingCheckAnswers) {
    const struct {
        const char* serial;
        AddressFields fields;
        InputRefusal refusal;
    } cases[] = {
        {"nonsense", AddressFields{}, {kIdsInvalidSerialNumber, ""}},
        {"02C0A7A1B2C3", AddressFields{192, 168, std::nullopt, 90}, {kIdsInvalidAddress, ""}},
        {"02C0A7A1B2C3", AddressFields{192, 168, 1, 255}, {kIdsAddressNotValid, "192.168.1.255"}},
        {"02C0A7A1B2C3", AddressFields{192, 256, 1, 9}, {kIdsAddressNotValid, "192.256.1.9"}},
        {"02C0A7A1B2C3", AddressFields{0, 168, 1, 9}, {kIdsAddressNotValid, "0.168.1.9"}},
        {"02C0A7A1B2C3", AddressFields{192, 168, 2, 90}, {kIdsAddressNotOnLocalSubnet, "192.168.2.90"}},
    };
    for (const auto& c : cases) {
        // The inner parentheses build a std::string first, because a const char* cannot be added
        // to a string literal.
        SCOPED_TRACE(c.serial + (" " + AddressFieldsText(c.fields)));
        const auto read = ReadAssignmentRequest(c.serial, c.fields);
        ASSERT_TRUE(std::holds_alternative<InputRefusal>(read));
        EXPECT_EQ(std::get<InputRefusal>(read), c.refusal);
    }
}

// The host's own addresses, its default gateway and any route's next hop
// are never bound to a device; the router check comes after the subnet
// check, and an address the host cannot tell about is let through.
TEST_F(ReadAssignmentRequestTest, TheHostsOwnAddressesAndRoutersAreRefused) {
    const IPv4Address own(Platform::System().InetAddr("192.168.1.20"));
    const IPv4Address gateway(Platform::System().InetAddr("192.168.1.1"));
    const IPv4Address nextHop(Platform::System().InetAddr("192.168.1.254"));
    platform->routers = HostRouters{{own}, {gateway, nextHop}};
    const struct {
        AddressFields fields;
        std::optional<InputRefusal> refusal;
    } cases[] = {
        {AddressFields{192, 168, 1, 20}, InputRefusal{kIdsAddressIsRouter, "192.168.1.20"}},
        {AddressFields{192, 168, 1, 1}, InputRefusal{kIdsAddressIsRouter, "192.168.1.1"}},
        {AddressFields{192, 168, 1, 254}, InputRefusal{kIdsAddressIsRouter, "192.168.1.254"}},
        {AddressFields{192, 168, 1, 90}, std::nullopt},
        // Off the local subnet, the subnet check answers first.
        {AddressFields{192, 168, 2, 1}, InputRefusal{kIdsAddressNotOnLocalSubnet, "192.168.2.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AddressFieldsText(c.fields));
        const auto read = ReadAssignmentRequest("02C0A7A1B2C3", c.fields);
        if (c.refusal) {
            ASSERT_TRUE(std::holds_alternative<InputRefusal>(read));
            EXPECT_EQ(std::get<InputRefusal>(read), *c.refusal);
        } else {
            EXPECT_TRUE(std::holds_alternative<AssignmentRequest>(read));
        }
    }
    platform->routers = std::nullopt;
    EXPECT_TRUE(std::holds_alternative<AssignmentRequest>(ReadAssignmentRequest("02C0A7A1B2C3", {192, 168, 1, 1})));
}

TEST_F(ReadAssignmentRequestTest, AcceptedInputBecomesTheRequestsValues) {
    // The lower-case serial, an interval of 100 and a 7-second timeout must come through
    // unchanged; only the serial's form changes, to dashed upper case.
    const auto read = ReadAssignmentRequest("02c0a7a1b2c3", AddressFields{192, 168, 1, 90}, 100, std::chrono::seconds(7));
    ASSERT_TRUE(std::holds_alternative<AssignmentRequest>(read));
    const AssignmentRequest& request = std::get<AssignmentRequest>(read);
    EXPECT_EQ(request.device.ToText(), "02-C0-A7-A1-B2-C3");
    EXPECT_EQ(request.address.ToText(), "192.168.1.90");
    EXPECT_EQ(request.intervalMs, 100u);
    EXPECT_EQ(request.timeout, std::chrono::seconds(7));
}

}  // namespace
