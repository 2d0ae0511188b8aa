// ARP for IPv4 over Ethernet: the message as it goes on the wire, written
// and read here only, and the link that sends and hears such messages on one
// interface for the probe and the sweep.
#pragma once

#include "platform/linux/PacketSocket.h"
#include "values/MacAddress.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

struct ArpMessage {
    static constexpr uint16_t kRequest = 1;
    static constexpr uint16_t kReply = 2;
    static constexpr size_t kSize = 28;

    uint16_t operation = kRequest;
    MacAddress senderMac;
    uint32_t senderAddress = 0;  // network byte order
    MacAddress targetMac;        // all zero in a request: that is what it asks
    uint32_t targetAddress = 0;  // network byte order

    std::array<uint8_t, kSize> Encode() const;
    // Nothing for bytes that are no ARP message for IPv4 over Ethernet.
    static std::optional<ArpMessage> Decode(std::span<const uint8_t> bytes);

    friend bool operator==(const ArpMessage&, const ArpMessage&) = default;
};

// A packet socket bound to ARP on one Ethernet interface; the kernel adds
// and strips the Ethernet header and makes no neighbour entry of what it
// hears here.
class ArpLink {
public:
    // Nothing when no packet socket can be had (CAP_NET_RAW) or the
    // interface is no Ethernet adapter.
    static std::optional<ArpLink> Open(unsigned interfaceIndex);

    // The interface's own Ethernet address.
    const MacAddress& Own() const { return own_; }
    // Sends `message` to every host on the link.
    bool Broadcast(const ArpMessage& message) const;
    // Waits until something is waiting, `deadline` passes or `cancel` (may
    // be null) fires.
    WaitOutcome Wait(std::chrono::steady_clock::time_point deadline, CancelEvent* cancel) const;
    // Reads what is waiting, without waiting, at most `maxFrames` frames,
    // and hands each ARP message that came in from the link to `take`; what
    // this host sent itself comes back as outgoing and is passed over. The
    // number of frames read.
    int ReadWaiting(int maxFrames, const std::function<void(const ArpMessage&)>& take) const;

private:
    ArpLink(PacketSocket socket, unsigned interfaceIndex, const MacAddress& own)
        : socket_(std::move(socket)), interfaceIndex_(interfaceIndex), own_(own) {}

    PacketSocket socket_;
    unsigned interfaceIndex_;
    MacAddress own_;
};
