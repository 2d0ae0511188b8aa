#include "dialog/DataExchange.h"

#include "FakeView.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

namespace {

constexpr int kEditId = ControlIds::kSerialNumber;
constexpr int kAddressId = ControlIds::kAddress;

class DataExchangeTest : public ::testing::Test {
protected:
    // Gives the address control a known earlier value, which each refused load below must leave in
    // place.
    DataExchangeTest() { view.TypeAddress("10.9.8.7"); }

    ScopedFakePlatform platform;
    FakeView view;
    // What the checks read from the fields.
    std::optional<MacAddress> device;
    std::optional<IPv4Address> address;
};

class LoadedAddress : public DataExchangeTest,
                      public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

// Only text of four dotted numbers is loaded, with a trailing blank dropped. Empty, non-numeric,
// three-part text or text with trailing junk leaves the control as it was, and none of these fails
// the exchange.
TEST_P(LoadedAddress, OnlyFourNumbersReachTheControl) {
    DataExchange dx(view, false);
    std::string text = GetParam().first;
    DDX_IPAddressText(dx, kAddressId, text);
    EXPECT_EQ(view.AddressText(), GetParam().second);
    EXPECT_FALSE(dx.Failed());
}

INSTANTIATE_TEST_SUITE_P(Texts, LoadedAddress,
                         ::testing::Values(std::pair{"192.168.0.0", "192.168.0.0"}, std::pair{"1.2.3.4 ", "1.2.3.4"},
                                           std::pair{"", "10.9.8.7"}, std::pair{"fakehost", "10.9.8.7"},
                                           std::pair{"1.2.3.4 x", "10.9.8.7"}, std::pair{"1.2.3", "10.9.8.7"}));

// Thirteen characters against a limit of twelve: the check fails, shows the limit message, and
// also sets the control's limit to twelve.
TEST_F(DataExchangeTest, ALongTextFailsWithTheLimitMessage) {
    DataExchange dx(view, true);
    DDV_MaxChars(dx, kEditId, "0123456789ABC", 12);
    EXPECT_TRUE(dx.Failed());
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].text, "Please enter no more than 12 characters.");
    EXPECT_EQ(view.Control(kEditId).limit, 12);
}

// The serial check fails on six characters, so the address load leaves its string untouched and
// the filled check shows nothing, even though 1.2..4 would fail it.
TEST_F(DataExchangeTest, AFailureStopsTheRoutinesAfterIt) {
    view.Control(kEditId).text = "02C0A7";
    view.TypeAddress("1.2..4");
    DataExchange dx(view, true);
    DDV_SerialNumber(dx, kEditId, 202, device);
    std::string text = "unchanged";
    DDX_IPAddressText(dx, kAddressId, text);
    DDV_IPAddressFilled(dx, kAddressId, 203);
    EXPECT_TRUE(dx.Failed());
    EXPECT_EQ(text, "unchanged");
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].text, "Invalid serial number!");
}

// The host's own address or one of its routers is refused with its own
// message, as a message box; the address is not taken.
TEST_F(DataExchangeTest, ARouterOfTheHostIsRefusedWithItsOwnMessage) {
    platform->adapters = AdapterList{AdapterList::Status::Ok, {{{{"10.9.8.1", "255.255.255.0"}}}}};
    platform->routers = HostRouters{{}, {IPv4Address(Platform::System().InetAddr("10.9.8.7"))}};
    DataExchange dx(view, true);
    DDV_IPAddressReachable(dx, kAddressId, 209, 211, address);
    EXPECT_TRUE(dx.Failed());
    EXPECT_FALSE(address);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].text.rfind("The IP address 10.9.8.7 is this computer's own address or one of its routers", 0),
              0u)
        << view.shown[0].text;
}

// On load even nonsense and an empty address pass: no check fails, shows a message or fills its
// output.
TEST_F(DataExchangeTest, ChecksActOnSaveOnly) {
    view.Control(kEditId).text = "nonsense";
    view.TypeAddress("");
    DataExchange dx(view, false);
    DDV_SerialNumber(dx, kEditId, 202, device);
    DDV_IPAddressFilled(dx, kAddressId, 203);
    DDV_IPAddressReachable(dx, kAddressId, 209, 211, address);
    EXPECT_FALSE(dx.Failed());
    EXPECT_TRUE(view.shown.empty());
    EXPECT_FALSE(device);
    EXPECT_FALSE(address);
}

// DDX_Text copies the string into the control on load and copies the control's text back into the
// string on save.
TEST_F(DataExchangeTest, TheTextsTravelBothWays) {
    std::string serial = "02C0A7";
    DataExchange load(view, false);
    DDX_Text(load, kEditId, serial);
    EXPECT_EQ(view.Control(kEditId).text, "02C0A7");
    view.Control(kEditId).text = "02C0A7A1B2C3";
    DataExchange save(view, true);
    DDX_Text(save, kEditId, serial);
    EXPECT_EQ(serial, "02C0A7A1B2C3");
}

}  // namespace
