/*
 * Checks ReadDeviceFrame and DeviceFrameDetails. ReadDeviceFrame sorts a captured Ethernet frame
 * into a FrameKind and picks out the address a device shows. DeviceFrameDetails turns what was
 * read into a short text. The frames come from the TestFrames builders, and each one has the same
 * source and a group destination. The second test feeds frames whose inner lengths overrun the
 * data. The reader must keep whatever it read before the bad length rather than drop the frame.
 */
#include "net/DeviceFrame.h"
#include "support/DeviceFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace TestFrames;

// Message type 1 is read as discover, followed by host name, vendor text and an asked-for address,
// closed by the end byte 255. The first case's details list them in that order.
const Bytes kDhcpOptions = Option(53, {1}) + Option(12, Text("cam-4")) + Option(60, Text("udhcp 1.35.0")) +
                           Option(50, {10, 213, 7, 50}) + Bytes{255};

TEST(DeviceFrameTest, ReadsWhatADeviceShowsOfItself) {
    struct Case {
        const char* name;
        Bytes frame;
        FrameKind kind;
        std::string address;  // empty: none
        std::string details;
    } cases[] = {
        {"DHCP discover", Ethernet(0x0800, Udp(Bootp(kDhcpOptions))), FrameKind::DhcpRequest, "",
         "discover, host cam-4, vendor udhcp 1.35.0, asks 10.213.7.50"},
        {"DHCP request of a client with an address",
         Ethernet(0x0800, Udp(Bootp(Option(53, {3}) + Bytes{255}, {10, 213, 7, 9}), {10, 213, 7, 9})),
         FrameKind::DhcpRequest, "10.213.7.9", "request"},
        {"BOOTP request", Ethernet(0x0800, Udp(Bootp({}))), FrameKind::BootpRequest, "", ""},
        {"host name with its NUL and a control byte",
         Ethernet(0x0800, Udp(Bootp(Option(53, {1}) + Option(12, {'a', 0x1B, 'b', 0}) + Bytes{255}))),
         FrameKind::DhcpRequest, "", "discover, host a?b"},
        {"ARP probe", Ethernet(0x0806, Arp({0, 0, 0, 0}, {10, 213, 7, 50})), FrameKind::ArpProbe, "10.213.7.50", ""},
        {"ARP announcement", Ethernet(0x0806, Arp({10, 213, 7, 50}, {10, 213, 7, 50})), FrameKind::ArpAnnouncement,
         "10.213.7.50", ""},
        {"link-local probe", Ethernet(0x0806, Arp({0, 0, 0, 0}, {169, 254, 3, 4})), FrameKind::LinkLocalClaim,
         "169.254.3.4", ""},
        {"link-local announcement", Ethernet(0x0806, Arp({169, 254, 3, 4}, {169, 254, 3, 4}, 2)),
         FrameKind::LinkLocalClaim, "169.254.3.4", ""},
        {"ordinary ARP request", Ethernet(0x0806, Arp({10, 213, 7, 50}, {10, 213, 7, 1})), FrameKind::Arp, "10.213.7.50",
         ""},
        {"ARP for another protocol", Ethernet(0x0806, Bytes{0, 1, 0x86, 0xDD} + Zeros(24)), FrameKind::Other, "", ""},
        {"IPv4 echo", Ethernet(0x0800, Bytes{0x45, 0, 0, 28} + Zeros(4) + Bytes{64, 1} + Zeros(2) +
                                           Bytes{10, 213, 7, 50, 10, 213, 7, 1} + Zeros(8)),
         FrameKind::Ipv4, "10.213.7.50", ""},
        {"neighbour solicitation", Ethernet(0x86DD, Ipv6(58, Bytes{135, 0, 0, 0} + Zeros(20))), FrameKind::Ipv6, "",
         "neighbour solicitation"},
        {"MLD report behind hop-by-hop options",
         Ethernet(0x86DD, Ipv6(0, Bytes{58, 0, 5, 2, 0, 0, 1, 0} + Bytes{143} + Zeros(7))), FrameKind::Ipv6, "",
         "MLD report"},
        {"LLDP", Ethernet(0x88CC, Tlv(1, Bytes{4} + kSource) + Tlv(5, Text("switch-2")) + Tlv(0, {})), FrameKind::Lldp,
         "", "system switch-2"},
        {"VLAN-tagged probe", Ethernet(0x8100, Be16(7) + Be16(0x0806) + Arp({0, 0, 0, 0}, {10, 0, 0, 5})),
         FrameKind::ArpProbe, "10.0.0.5", ""},
        {"unknown type", Ethernet(0x88B5, Zeros(46)), FrameKind::Other, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DeviceFrame> frame = ReadDeviceFrame(c.frame);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->source.ToText(), "02-C0-A7-00-00-01");
        // Every frame built here is sent to a group address; the one unicast frame is built after
        // the second test's table.
        EXPECT_TRUE(frame->toGroup);
        EXPECT_EQ(frame->kind, c.kind);
        EXPECT_EQ(frame->address ? frame->address->ToText() : "", c.address);
        EXPECT_EQ(DeviceFrameDetails(*frame), c.details);
    }
}

// Option 12 declares 200 bytes where three remain, so the host is dropped but discover is kept. A
// message type two bytes long is not taken, so that frame is plain BOOTP. A hop-by-hop length byte
// of 200 means (200 + 1) × 8 = 1608 bytes, beyond the packet, so no ICMPv6 type is read. Be16(5 <<
// 9 | 400) packs type 5 in the top seven bits and length 400 in the low nine. That is longer than
// "short", so no system name is read.
TEST(DeviceFrameTest, FramesThatLieAboutTheirLengthsKeepWhatCouldBeRead) {
    // Cutting 20 bytes from the end reaches into the options after the host name, so only the host
    // survives. Cut at 100, the BOOTP fixed part is incomplete and the frame counts as plain IPv4.
    const Bytes dhcp = Ethernet(0x0800, Udp(Bootp(kDhcpOptions)));
    struct Case {
        const char* name;
        Bytes frame;
        FrameKind kind;
        std::string details;
    } cases[] = {
        {"option value past the end",
         Ethernet(0x0800, Udp(Bootp(Option(53, {1}) + Bytes{12, 200} + Text("cam")))), FrameKind::DhcpRequest,
         "discover"},
        {"option code without its length", Ethernet(0x0800, Udp(Bootp(Option(53, {1}) + Bytes{12}))),
         FrameKind::DhcpRequest, "discover"},
        {"message type of the wrong length", Ethernet(0x0800, Udp(Bootp(Option(53, {1, 2}) + Bytes{255}))),
         FrameKind::BootpRequest, ""},
        {"frame cut inside the options", Cut(dhcp, dhcp.size() - 20), FrameKind::DhcpRequest,
         "discover, host cam-4"},
        {"frame cut inside the fixed part", Cut(dhcp, 100), FrameKind::Ipv4, ""},
        {"LLDP name longer than the frame",
         Ethernet(0x88CC, Tlv(1, Bytes{4} + kSource) + Be16(5 << 9 | 400) + Text("short")), FrameKind::Lldp, ""},
        {"LLDP header cut in half", Ethernet(0x88CC, Tlv(5, Text("sw")) + Bytes{0x0A}), FrameKind::Lldp, "system sw"},
        {"hop-by-hop header longer than the packet", Ethernet(0x86DD, Ipv6(0, Bytes{58, 200} + Zeros(6))),
         FrameKind::Ipv6, ""},
        {"ARP cut short", Cut(Ethernet(0x0806, Arp({0, 0, 0, 0}, {10, 0, 0, 5})), 30), FrameKind::Other, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DeviceFrame> frame = ReadDeviceFrame(c.frame);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->kind, c.kind);
        EXPECT_EQ(DeviceFrameDetails(*frame), c.details);
    }
    Bytes toOneHost = Ethernet(0x0806, Arp({10, 213, 7, 50}, {10, 213, 7, 1}, 2));
    // A first destination byte of 0x02 has the group bit clear, so the frame is addressed to one
    // host.
    toOneHost[0] = 0x02;
    EXPECT_FALSE(ReadDeviceFrame(toOneHost)->toGroup);
    // Fourteen bytes (two addresses and a type) is the least a frame needs to be read at all;
    // thirteen are refused.
    EXPECT_FALSE(ReadDeviceFrame(Bytes(13, 0xFF)));
    EXPECT_TRUE(ReadDeviceFrame(Bytes(14, 0xFF)));
}

}  // namespace
