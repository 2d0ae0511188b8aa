// The ARP probe of the Linux layer inside a lab: host 10.213.0.1 and device
// 10.213.0.2 on a veth pair, whose kernel answers for its own address.
#include "platform/linux/ArpFrame.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/NetLab.h"
#include "support/ThreadCapabilities.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Status = ArpProbeResult::Status;

IPv4Address Address(const char* text) { return IPv4Address(::inet_addr(text)); }

class ArpProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NetLab::RunningAsRoot()) GTEST_SKIP() << "needs root: creates network namespaces";
        ASSERT_TRUE(lab.Up("10.213.0.1/24", "10.213.0.2/24"));
    }

    // The probe goes out from the host's namespace. If entering it fails, the result is NotSent
    // with no answers, so the test fails instead of probing the machine's own network.
    ArpProbeResult Probe(const char* address, CancelEvent* cancel = nullptr) {
        NetLab::Entered in(lab.HostNamespace());
        if (!in.Ok()) {
            ADD_FAILURE() << "could not enter the lab";  // never probe outside it
            return {Status::NotSent, {}};
        }
        return platform.ProbeArp(Address(address), cancel);
    }

    // Reads the device's MAC from sysfs inside its namespace and keeps only the hex digits, so
    // "02:c0:a7:00:00:01\n" becomes "02c0a7000001". Text that cannot be parsed gives a default
    // MacAddress, which then matches no answer.
    MacAddress DeviceMac() const {
        std::string text = lab.Capture(lab.DeviceNamespace(), "cat /sys/class/net/" + lab.DeviceInterface() + "/address");
        std::string digits;
        for (char c : text)
            if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
        return MacAddress::FromSerialNumber(digits.c_str()).value_or(MacAddress());
    }

    NetLab lab{"ap"};
    LinuxPlatform platform;
};

// The message as on the wire (RFC 826), and what is no ARP for IPv4 over
// Ethernet.
TEST(ArpMessageTest, WritesAndReadsTheWireForm) {
    ArpMessage reply;
    reply.operation = ArpMessage::kReply;
    reply.senderMac = MacAddress(MacAddress::Bytes{0x02, 0xC0, 0xA7, 0x00, 0x00, 0x01});
    reply.senderAddress = Address("10.213.0.2").GetNetworkOrder();
    reply.targetMac = MacAddress(MacAddress::Bytes{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F});
    reply.targetAddress = Address("10.213.0.1").GetNetworkOrder();
    // The 28 bytes are: hardware type 1, protocol 0x0800, lengths 6 and 4, operation 2 (reply),
    // then sender MAC, sender address, target MAC, target address.
    const std::array<uint8_t, ArpMessage::kSize> wire = {
        0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, 0x02, 0x02, 0xC0, 0xA7, 0x00, 0x00, 0x01, 10, 213,
        0,    2,    0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F, 10,   213,  0,    1};
    EXPECT_EQ(reply.Encode(), wire);
    // Padded to a minimal frame's payload, as it comes in.
    std::vector<uint8_t> padded(wire.begin(), wire.end());
    // 46 bytes is the smallest Ethernet payload; Decode must ignore the zero padding after the 28
    // bytes.
    padded.resize(46, 0);
    EXPECT_EQ(ArpMessage::Decode(padded), reply);

    struct Broken {
        const char* name;
        size_t at;
        uint8_t value;
    } broken[] = {{"token ring", 1, 6}, {"IPv6", 2, 0x86}, {"8-byte hardware addresses", 4, 8}, {"16-byte protocol addresses", 5, 16}};
    for (const Broken& b : broken) {
        std::vector<uint8_t> bytes(wire.begin(), wire.end());
        bytes[b.at] = b.value;
        EXPECT_EQ(ArpMessage::Decode(bytes), std::nullopt) << b.name;
    }
    // One byte short of kSize.
    EXPECT_EQ(ArpMessage::Decode(std::span(wire.data(), ArpMessage::kSize - 1)), std::nullopt) << "cut short";
}

TEST_F(ArpProbeTest, HearsTheHostThatHasTheAddress) {
    const ArpProbeResult result = Probe("10.213.0.2");
    EXPECT_EQ(result.status, Status::Done);
    EXPECT_THAT(result.answers, ElementsAre(DeviceMac()));
}

TEST_F(ArpProbeTest, HearsNobodyForAFreeAddress) {
    const ArpProbeResult result = Probe("10.213.0.77");
    EXPECT_EQ(result.status, Status::Done);
    EXPECT_THAT(result.answers, IsEmpty());
}

// The probe names no sender address, so the device learns nothing from it.
TEST_F(ArpProbeTest, LeavesNoTraceInTheOtherHostsTable) {
    // The probe's result is not checked here; only its effect on the device's neighbour table is.
    Probe("10.213.0.2");
    EXPECT_EQ(lab.Capture(lab.DeviceNamespace(), "ip -4 neigh show 10.213.0.1"), "");
}

TEST_F(ArpProbeTest, CannotBeSentWithoutARouteOrRights) {
    EXPECT_EQ(Probe("10.99.0.1").status, Status::NotSent);
    NetLab::Entered in(lab.HostNamespace());
    ASSERT_TRUE(in.Ok());
    // The namespace is entered before the rights are dropped, and the platform is then called
    // directly, on this thread.
    WithoutCapabilities reduced({CAP_NET_RAW});
    ASSERT_TRUE(reduced.Ok());
    EXPECT_EQ(platform.ProbeArp(Address("10.213.0.2"), nullptr).status, Status::NotSent);
}

TEST_F(ArpProbeTest, ACancelEndsTheProbeInFlight) {
    std::unique_ptr<CancelEvent> cancel = platform.CreateCancelEvent();
    ASSERT_NE(cancel, nullptr);
    auto firing = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel->Fire();
    });
    EXPECT_EQ(Probe("10.213.0.77", cancel.get()).status, Status::Cancelled);
    firing.get();
}

}  // namespace
