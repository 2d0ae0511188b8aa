// The Linux layer's one way onto the link layer: a packet socket
// (AF_PACKET, CAP_NET_RAW). It is opened without a protocol, so that it
// takes no frame until a filter is in place and Bind names what it wants.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/Descriptor.h"
#include "platform/linux/Waiting.h"

#include <linux/filter.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class PacketSocket {
public:
    enum class Framing {
        Payload,     // the kernel writes and strips the Ethernet header
        WholeFrame,  // frames are read from their Ethernet header on
    };

    // Where a received frame came from.
    struct Arrival {
        size_t length = 0;       // the bytes of it in the buffer
        int interfaceIndex = 0;
        uint8_t packetType = 0;  // PACKET_HOST, PACKET_BROADCAST, ..., PACKET_OUTGOING
    };
    enum class Receipt { Frame, NothingWaiting, Failed };

    // Nothing when no socket can be had; errno then says why.
    static std::optional<PacketSocket> Open(Framing framing);
    // Leaves the socket's release to the kernel's own time (CloseAside), so
    // that no run waits for it.
    ~PacketSocket();
    PacketSocket(PacketSocket&&) = default;
    PacketSocket& operator=(PacketSocket&&) = delete;

    // Keeps every frame `program` rejects in the kernel; put in place
    // before Bind, so that no frame slips past it.
    bool Filter(std::span<const sock_filter> program);
    // Takes frames of `protocol` (ETH_P_ARP, ETH_P_ALL, in host byte order)
    // that come in on interface `interfaceIndex`, 0: on every interface.
    bool Bind(uint16_t protocol, unsigned interfaceIndex);
    // Has the interface take every multicast group for as long as this
    // socket is open. The kernel counts the socket's membership and drops it
    // with the socket, however the program ends: the interface's own
    // setting is never touched.
    bool TakeAllMulticast(unsigned interfaceIndex);

    // The interface's Ethernet address; nothing for an interface that is
    // not an Ethernet adapter (loopback, a tunnel) or not there.
    std::optional<MacAddress> InterfaceMac(unsigned interfaceIndex) const;
    // The interface's name in the socket's network namespace, whichever
    // namespace the calling thread is in; its number where it has none.
    std::string InterfaceName(int interfaceIndex) const;

    // Sends `payload` of `protocol` to `destination` through the interface;
    // the kernel writes the Ethernet header (Payload framing).
    bool SendTo(uint16_t protocol, unsigned interfaceIndex, const MacAddress& destination,
                std::span<const uint8_t> payload) const;

    // Waits until a frame is waiting, `deadline` passes or `cancel` (may be
    // null) fires.
    WaitOutcome Wait(std::chrono::steady_clock::time_point deadline, CancelEvent* cancel) const;
    // Takes the next waiting frame into `buffer` without waiting; a longer
    // frame is cut to the buffer's size.
    Receipt Receive(std::span<uint8_t> buffer, Arrival& arrival) const;

private:
    explicit PacketSocket(int descriptor) : descriptor_(descriptor) {}

    Descriptor descriptor_;
};
