/*
 * Classifies one captured Ethernet frame by what its sender is doing. ReadDeviceFrame takes the
 * source MAC, the group bit and the EtherType (past one VLAN tag), then hands the body to the ARP,
 * IPv4, IPv6 or LLDP reader, each of which fills fields of the same DeviceFrame. IPv4 goes
 * further, through UDP from port 68 to 67, into BOOTP and its DHCP options; IPv6 goes on to the
 * ICMPv6 type; LLDP goes on to the system name. The readers test lengths before each read and stop
 * early, keeping what they have set so far. FrameKindText and DeviceFrameDetails turn the result
 * into text.
 */
#include "net/DeviceFrame.h"

#include <algorithm>
#include <cstring>

namespace {

// Destination MAC (6), source MAC (6), EtherType (2).
constexpr size_t kEthernetHeader = 14;
constexpr uint16_t kEtherTypeIpv4 = 0x0800;
constexpr uint16_t kEtherTypeArp = 0x0806;
constexpr uint16_t kEtherTypeVlan = 0x8100;
constexpr uint16_t kEtherTypeIpv6 = 0x86DD;
constexpr uint16_t kEtherTypeLldp = 0x88CC;

constexpr uint8_t kProtocolUdp = 17;
constexpr uint16_t kBootpClientPort = 68;
constexpr uint16_t kBootpServerPort = 67;
// op, htype, hlen, hops, xid, secs, flags, ciaddr, yiaddr, siaddr, giaddr,
// chaddr, sname, file: then the options' magic cookie.
constexpr size_t kBootpFixedPart = 236;
// ciaddr, after op, htype, hlen, hops (1 byte each), xid (4), secs and flags (2 each).
constexpr size_t kBootpClientAddress = 12;
constexpr uint8_t kBootRequest = 1;
constexpr uint8_t kMagicCookie[] = {99, 130, 83, 99};

constexpr uint8_t kOptionPad = 0;
constexpr uint8_t kOptionHostName = 12;
constexpr uint8_t kOptionRequestedAddress = 50;
constexpr uint8_t kOptionMessageType = 53;
constexpr uint8_t kOptionVendorClass = 60;
constexpr uint8_t kOptionEnd = 255;

constexpr uint8_t kNextHeaderHopByHop = 0;
constexpr uint8_t kNextHeaderIcmpv6 = 58;

constexpr unsigned kLldpEnd = 0;
constexpr unsigned kLldpSystemName = 5;

// Big-endian: the bytes 0x08 0x00 give 0x0800.
uint16_t Read16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }

// The four bytes are copied in wire order, as the network-order constructor expects.
IPv4Address ReadAddress(const uint8_t* at) {
    uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, at, 4);
    return IPv4Address(networkOrder);
}

// Bytes outside printable ASCII become '?'. Only a '?' that came from a NUL is trimmed at the end:
// "cam\0" gives "cam?" and then "cam", while a real '?' stays. text and bytes have equal lengths,
// so text.size()-1 indexes both.
std::string PrintableText(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (uint8_t byte : bytes) text.push_back(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?');
    // Many clients end their names with a NUL byte that is no part of them.
    while (!text.empty() && text.back() == '?' && bytes[text.size() - 1] == 0) text.pop_back();
    return text;
}

void ReadArp(std::span<const uint8_t> body, DeviceFrame& frame) {
    // Ethernet hardware, IPv4 protocol, 6- and 4-byte addresses.
    if (body.size() < 28 || Read16(body.data()) != 1 || Read16(body.data() + 2) != kEtherTypeIpv4 || body[4] != 6 ||
        body[5] != 4)
        return;
    // Sender IP at 14 and target IP at 24, after the 8-byte header and each 6-byte MAC.
    const IPv4Address sender = ReadAddress(body.data() + 14);
    const IPv4Address target = ReadAddress(body.data() + 24);
    frame.kind = FrameKind::Arp;
    // A zero sender is a probe, so the address being claimed is the target.
    if (sender.GetNetworkOrder() == 0) {
        frame.kind = FrameKind::ArpProbe;
        frame.address = target;
    } else if (sender == target) {
        frame.kind = FrameKind::ArpAnnouncement;
        frame.address = sender;
    } else {
        frame.address = sender;
    }
    // Only probes and announcements of 169.254.x.x become link-local claims; a plain ARP keeps
    // Arp.
    if (frame.kind != FrameKind::Arp && IsLinkLocal(*frame.address)) frame.kind = FrameKind::LinkLocalClaim;
}

const char* DhcpMessageName(uint8_t type) {
    switch (type) {
        case 1: return "discover";
        case 3: return "request";
        case 4: return "decline";
        case 7: return "release";
        case 8: return "inform";
        default: return "other";
    }
}

// The options after the magic cookie: code, length, value; pad and end have
// no length. An option whose value runs past the end ends the walk.
void ReadDhcpOptions(std::span<const uint8_t> options, DeviceFrame& frame) {
    size_t at = 0;
    while (at < options.size()) {
        const uint8_t code = options[at++];
        if (code == kOptionPad) continue;
        // A code in the last byte has no length byte, so the walk stops.
        if (code == kOptionEnd || at >= options.size()) return;
        const size_t length = options[at++];
        // Compared with the remaining count rather than as at+length, so no sum can overflow.
        if (length > options.size() - at) return;
        const std::span<const uint8_t> value = options.subspan(at, length);
        at += length;
        switch (code) {
            case kOptionMessageType:
                // The kind becomes DhcpRequest only when option 53 has one byte; otherwise it
                // stays BootpRequest.
                if (length == 1) {
                    frame.kind = FrameKind::DhcpRequest;
                    frame.dhcpMessage = DhcpMessageName(value[0]);
                }
                break;
            case kOptionHostName: frame.hostName = PrintableText(value); break;
            case kOptionVendorClass: frame.vendorClass = PrintableText(value); break;
            case kOptionRequestedAddress:
                if (length == 4) frame.requestedAddress = ReadAddress(value.data());
                break;
            default: break;
        }
    }
}

void ReadBootpRequest(std::span<const uint8_t> message, DeviceFrame& frame) {
    if (message.size() < kBootpFixedPart || message[0] != kBootRequest) return;
    frame.kind = FrameKind::BootpRequest;
    const IPv4Address client = ReadAddress(message.data() + kBootpClientAddress);
    // A zero ciaddr clears any source address ReadIpv4 set.
    frame.address = client.GetNetworkOrder() != 0 ? std::optional<IPv4Address>(client) : std::nullopt;
    const std::span<const uint8_t> rest = message.subspan(kBootpFixedPart);
    // BOOTP without the cookie stays BootpRequest and has no options read.
    if (rest.size() < sizeof kMagicCookie || std::memcmp(rest.data(), kMagicCookie, sizeof kMagicCookie) != 0) return;
    ReadDhcpOptions(rest.subspan(sizeof kMagicCookie), frame);
}

void ReadIpv4(std::span<const uint8_t> packet, DeviceFrame& frame) {
    if (packet.size() < 20 || packet[0] >> 4 != 4) return;
    // IHL counts 32-bit words: 0x45 gives 20 bytes.
    const size_t headerLength = size_t{packet[0] & 0x0Fu} * 4;
    // The datagram's own length; Ethernet pads short frames, and a capture
    // may be cut short.
    const size_t totalLength = std::min<size_t>(Read16(packet.data() + 2), packet.size());
    // This keeps the UDP subspan below within the datagram.
    if (headerLength < 20 || headerLength > totalLength) return;
    const IPv4Address source = ReadAddress(packet.data() + 12);
    frame.kind = FrameKind::Ipv4;
    if (source.GetNetworkOrder() != 0) frame.address = source;
    // A nonzero fragment offset means no UDP header is present in this fragment.
    const bool firstFragment = (Read16(packet.data() + 6) & 0x1FFF) == 0;
    if (packet[9] != kProtocolUdp || !firstFragment) return;
    // Ends at the datagram's length, which leaves out Ethernet padding.
    const std::span<const uint8_t> udp = packet.subspan(headerLength, totalLength - headerLength);
    if (udp.size() < 8 || Read16(udp.data()) != kBootpClientPort || Read16(udp.data() + 2) != kBootpServerPort) return;
    // The UDP length includes its 8-byte header and is clamped to the bytes captured.
    const size_t udpLength = std::min<size_t>(Read16(udp.data() + 4), udp.size());
    if (udpLength < 8) return;
    ReadBootpRequest(udp.subspan(8, udpLength - 8), frame);
}

const char* Icmpv6MessageName(uint8_t type) {
    switch (type) {
        case 130: return "MLD query";
        case 131:
        case 143: return "MLD report";
        case 132: return "MLD done";
        case 133: return "router solicitation";
        case 134: return "router advertisement";
        case 135: return "neighbour solicitation";
        case 136: return "neighbour advertisement";
        default: return "ICMPv6";
    }
}

void ReadIpv6(std::span<const uint8_t> packet, DeviceFrame& frame) {
    frame.kind = FrameKind::Ipv6;
    if (packet.size() < 40 || packet[0] >> 4 != 6) return;
    // The payload length is clamped to what was captured past the 40-byte header.
    const std::span<const uint8_t> payload = packet.subspan(40, std::min<size_t>(Read16(packet.data() + 4), packet.size() - 40));
    uint8_t next = packet[6];
    size_t at = 0;
    // Multicast listener reports come behind a hop-by-hop options header.
    if (next == kNextHeaderHopByHop) {
        if (payload.size() < 8) return;
        next = payload[0];
        // The length counts 8-byte units beyond the first 8: a 0 gives 8.
        at = (size_t{payload[1]} + 1) * 8;
    }
    // Only one extension header is followed; any other leaves ipv6Message empty.
    if (next == kNextHeaderIcmpv6 && at < payload.size()) frame.ipv6Message = Icmpv6MessageName(payload[at]);
}

// Type (7 bits) and length (9 bits), then the value. A length past the end
// ends the walk.
void ReadLldp(std::span<const uint8_t> body, DeviceFrame& frame) {
    frame.kind = FrameKind::Lldp;
    size_t at = 0;
    // at never passes body.size(), so the subtraction cannot wrap.
    while (body.size() - at >= 2) {
        const uint16_t header = Read16(body.data() + at);
        // The header 0x0A05 gives type 5 and length 5.
        const unsigned type = header >> 9;
        const size_t length = header & 0x1FFu;
        at += 2;
        if (type == kLldpEnd || length > body.size() - at) return;
        if (type == kLldpSystemName) frame.systemName = PrintableText(body.subspan(at, length));
        at += length;
    }
}

}  // namespace

const char* FrameKindText(FrameKind kind) {
    switch (kind) {
        case FrameKind::DhcpRequest: return "DHCP request";
        case FrameKind::BootpRequest: return "BOOTP request";
        case FrameKind::ArpProbe: return "ARP probe";
        case FrameKind::ArpAnnouncement: return "ARP announcement";
        case FrameKind::LinkLocalClaim: return "link-local claim";
        case FrameKind::Arp: return "ARP";
        case FrameKind::Ipv4: return "IPv4";
        case FrameKind::Ipv6: return "IPv6";
        case FrameKind::Lldp: return "LLDP";
        case FrameKind::Other: break;
    }
    return "other";
}

bool IsLinkLocal(IPv4Address address) {
    const uint32_t networkOrder = address.GetNetworkOrder();
    // Reads the stored bytes of the network-order value, so bytes[0] is the first octet on the
    // wire.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&networkOrder);
    return bytes[0] == 169 && bytes[1] == 254;
}

std::optional<DeviceFrame> ReadDeviceFrame(std::span<const uint8_t> bytes) {
    if (bytes.size() < kEthernetHeader) return std::nullopt;
    DeviceFrame frame;
    MacAddress::Bytes source{};
    std::memcpy(source.data(), bytes.data() + 6, 6);
    frame.source = MacAddress(source);
    // The low bit of the first destination byte marks multicast and broadcast.
    frame.toGroup = (bytes[0] & 0x01) != 0;
    size_t at = 12;
    frame.etherType = Read16(bytes.data() + at);
    // One 802.1Q tag, where the system leaves it in the frame.
    if (frame.etherType == kEtherTypeVlan && bytes.size() >= kEthernetHeader + 4) {
        at += 4;
        frame.etherType = Read16(bytes.data() + at);
    }
    // For any other EtherType only source, toGroup and etherType are set.
    const std::span<const uint8_t> body = bytes.subspan(at + 2);
    switch (frame.etherType) {
        case kEtherTypeArp: ReadArp(body, frame); break;
        case kEtherTypeIpv4: ReadIpv4(body, frame); break;
        case kEtherTypeIpv6: ReadIpv6(body, frame); break;
        case kEtherTypeLldp: ReadLldp(body, frame); break;
        default: break;
    }
    return frame;
}

std::string DeviceFrameDetails(const DeviceFrame& frame) {
    std::string details;
    auto add = [&details](const std::string& part) {
        if (part.empty()) return;
        if (!details.empty()) details += ", ";
        details += part;
    };
    add(frame.dhcpMessage);
    if (!frame.hostName.empty()) add("host " + frame.hostName);
    if (!frame.vendorClass.empty()) add("vendor " + frame.vendorClass);
    if (frame.requestedAddress) add("asks " + frame.requestedAddress->ToText());
    if (!frame.systemName.empty()) add("system " + frame.systemName);
    add(frame.ipv6Message);
    return details;
}
