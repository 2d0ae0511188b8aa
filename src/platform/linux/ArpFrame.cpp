/*
 * Builds and parses the 28-byte ARP message for IPv4 over Ethernet, and sends and reads it over a
 * packet socket bound to ARP on one interface. The socket delivers payloads without the Ethernet
 * header, so Broadcast passes Encode's bytes straight to the broadcast MAC and ReadWaiting hands
 * Decode whatever length arrived. Open fixes the interface index and that interface's own MAC for
 * the link's lifetime.
 */
#include "platform/linux/ArpFrame.h"

#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>

#include <cstring>

namespace {

// Hardware type, protocol type and the lengths of their addresses.
constexpr uint8_t kEthernetIpv4Header[] = {0, ARPHRD_ETHER, ETH_P_IP >> 8, ETH_P_IP & 0xFF, 6, 4};
const MacAddress kBroadcast(MacAddress::Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});

}  // namespace

std::array<uint8_t, ArpMessage::kSize> ArpMessage::Encode() const {
    std::array<uint8_t, kSize> bytes{};
    std::memcpy(bytes.data(), kEthernetIpv4Header, sizeof kEthernetIpv4Header);
    // Operation goes out big-endian: kReply (2) becomes bytes 0 and 2.
    bytes[6] = static_cast<uint8_t>(operation >> 8);
    bytes[7] = static_cast<uint8_t>(operation);
    std::memcpy(&bytes[8], senderMac.GetBytes().data(), 6);
    // Addresses are already in network byte order and are copied without swapping.
    std::memcpy(&bytes[14], &senderAddress, 4);
    std::memcpy(&bytes[18], targetMac.GetBytes().data(), 6);
    std::memcpy(&bytes[24], &targetAddress, 4);
    return bytes;
}

std::optional<ArpMessage> ArpMessage::Decode(std::span<const uint8_t> bytes) {
    // Longer input, such as a padded minimum frame, is accepted and its tail ignored; only the
    // fixed header must match.
    if (bytes.size() < kSize || std::memcmp(bytes.data(), kEthernetIpv4Header, sizeof kEthernetIpv4Header) != 0)
        return std::nullopt;
    ArpMessage message;
    message.operation = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    MacAddress::Bytes mac;
    std::memcpy(mac.data(), &bytes[8], 6);
    message.senderMac = MacAddress(mac);
    std::memcpy(&message.senderAddress, &bytes[14], 4);
    std::memcpy(mac.data(), &bytes[18], 6);
    message.targetMac = MacAddress(mac);
    std::memcpy(&message.targetAddress, &bytes[24], 4);
    return message;
}

std::optional<ArpLink> ArpLink::Open(unsigned interfaceIndex) {
    std::optional<PacketSocket> socket = PacketSocket::Open(PacketSocket::Framing::Payload);
    // Index 0 is refused, since a bind to 0 takes every interface.
    if (!socket || interfaceIndex == 0 || !socket->Bind(ETH_P_ARP, interfaceIndex)) return std::nullopt;
    // Fails for an interface that is not an Ethernet adapter, which closes the socket just opened.
    const std::optional<MacAddress> own = socket->InterfaceMac(interfaceIndex);
    if (!own) return std::nullopt;
    return ArpLink(std::move(*socket), interfaceIndex, *own);
}

bool ArpLink::Broadcast(const ArpMessage& message) const {
    const auto bytes = message.Encode();
    return socket_.SendTo(ETH_P_ARP, interfaceIndex_, kBroadcast, bytes);
}

WaitOutcome ArpLink::Wait(std::chrono::steady_clock::time_point deadline, CancelEvent* cancel) const {
    return socket_.Wait(deadline, cancel);
}

int ArpLink::ReadWaiting(int maxFrames, const std::function<void(const ArpMessage&)>& take) const {
    // Room for a whole minimal frame's payload: ARP pads to it.
    uint8_t bytes[64];
    int frames = 0;
    for (; frames < maxFrames; ++frames) {
        PacketSocket::Arrival arrival;
        const PacketSocket::Receipt receipt = socket_.Receive(bytes, arrival);
        if (receipt == PacketSocket::Receipt::NothingWaiting) break;
        // A pending error is reported once, by this read, and counts as one.
        if (receipt == PacketSocket::Receipt::Failed) return frames + 1;
        // Outgoing frames still count toward maxFrames, so the loop stays bounded even when only
        // its own broadcasts are waiting.
        if (arrival.packetType == PACKET_OUTGOING) continue;
        const std::optional<ArpMessage> message = ArpMessage::Decode(std::span(bytes, arrival.length));
        if (message) take(*message);
    }
    return frames;
}
