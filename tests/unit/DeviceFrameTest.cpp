#include "net/DeviceFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kSource = {0x02, 0xC0, 0xA7, 0x00, 0x00, 0x01};

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes Be16(unsigned value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }
Bytes Zeros(size_t count) { return Bytes(count, 0); }
Bytes Cut(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + length); }

Bytes Ethernet(unsigned etherType, const Bytes& body) { return Bytes(6, 0xFF) + kSource + Be16(etherType) + body; }

Bytes Arp(const Bytes& sender, const Bytes& target, unsigned operation = 1) {
    return Be16(1) + Be16(0x0800) + Bytes{6, 4} + Be16(operation) + kSource + sender + Zeros(6) + target;
}

// A UDP datagram from the DHCP client's port to the server's, in IPv4.
Bytes Udp(const Bytes& payload, const Bytes& sourceAddress = {0, 0, 0, 0}) {
    const Bytes udp = Be16(68) + Be16(67) + Be16(8 + payload.size()) + Be16(0) + payload;
    return Bytes{0x45, 0} + Be16(20 + udp.size()) + Zeros(4) + Bytes{64, 17} + Zeros(2) + sourceAddress +
           Bytes{255, 255, 255, 255} + udp;
}

Bytes Bootp(const Bytes& options, const Bytes& clientAddress = {0, 0, 0, 0}) {
    return Bytes{1, 1, 6, 0} + Zeros(8) + clientAddress + Zeros(12) + kSource + Zeros(10 + 192) + Bytes{99, 130, 83, 99} +
           options;
}

Bytes Option(uint8_t code, const Bytes& value) { return Bytes{code, static_cast<uint8_t>(value.size())} + value; }

Bytes Tlv(unsigned type, const Bytes& value) { return Be16(type << 9 | value.size()) + value; }

Bytes Ipv6(uint8_t next, const Bytes& payload) {
    return Bytes{0x60, 0, 0, 0} + Be16(payload.size()) + Bytes{next, 255} + Zeros(32) + payload;
}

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
        EXPECT_EQ(frame->kind, c.kind);
        EXPECT_EQ(frame->address ? frame->address->ToText() : "", c.address);
        EXPECT_EQ(DeviceFrameDetails(*frame), c.details);
    }
}

TEST(DeviceFrameTest, FramesThatLieAboutTheirLengthsKeepWhatCouldBeRead) {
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
    EXPECT_FALSE(ReadDeviceFrame(Bytes(13, 0xFF)));
    EXPECT_TRUE(ReadDeviceFrame(Bytes(14, 0xFF)));
}

}  // namespace
