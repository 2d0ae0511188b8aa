// Reading the kernel's answer to an rtnetlink request, one received datagram
// at a time. A pure function of the bytes, so that any datagram, however
// damaged, can be read without a socket; and the whole answer, datagram
// after datagram from any source, bounded in time.
#pragma once

#include "values/IPv4Address.h"
#include "values/MacAddress.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// A route message (RTM_NEWROUTE) of an answer.
struct NetlinkRoute {
    uint8_t type = 0;                        // RTN_*
    bool unicast = false;                    // the route's type is RTN_UNICAST
    std::optional<uint32_t> interfaceIndex;  // its output interface (RTA_OIF)
    // Its destination (RTA_DST) and prefix length; absent for a default route.
    std::optional<IPv4Address> destination;
    uint8_t destinationLength = 0;
    // Every IPv4 next hop it names: its own gateway (RTA_GATEWAY) and each
    // gateway of its multipath next hops (RTA_MULTIPATH), in order.
    std::vector<IPv4Address> gateways;
};

// An IPv4 neighbour message (RTM_NEWNEIGH) of an answer: one entry of the
// neighbour table as the kernel reports it.
struct NetlinkNeighbour {
    uint32_t interfaceIndex = 0;
    uint16_t state = 0;  // NUD_*
    uint8_t flags = 0;   // NTF_*, as NTF_EXT_LEARNED
    std::optional<IPv4Address> address;
    std::optional<MacAddress> mac;    // absent unless 6 bytes long
    std::optional<uint8_t> protocol;  // who added it; absent when untold
};

// What one datagram of an answer says.
struct NetlinkReply {
    enum class Status {
        Pending,       // read; the answer goes on in the next datagram
        Acknowledged,  // the kernel acknowledged the request or ended its dump
        Refused,       // the kernel refused the request, or the datagram is no valid answer
    };
    Status status = Status::Pending;
    // Why it was refused (an errno value); 0 unless refused.
    int error = 0;
    // The last route message of the datagram, if it held one.
    std::optional<NetlinkRoute> route;
    // Every IPv4 route message of the datagram, in order; those of other
    // families are skipped.
    std::vector<NetlinkRoute> routes;
    // The IPv4 neighbour messages of the datagram, in order; those of other
    // families are skipped.
    std::vector<NetlinkNeighbour> neighbours;
};

// Reads one datagram of the answer to request `sequence` sent from port
// `portId`. Messages for another request or port refuse the datagram.
NetlinkReply ParseNetlinkReply(std::span<const uint8_t> datagram, uint32_t sequence, uint32_t portId);

// The whole answer to one request.
struct NetlinkAnswer {
    enum class Status {
        Acknowledged,  // the kernel acknowledged the request or ended its dump
        Refused,       // the kernel refused the request, or a datagram was no valid answer
        Unfinished,    // the answer did not end in time, or receiving failed
    };
    Status status = Status::Unfinished;
    // Why it was refused or is unfinished (an errno value; ETIMEDOUT when
    // the time ran out); 0 when acknowledged.
    int error = 0;
    // The last route message of the answer, if it held one.
    std::optional<NetlinkRoute> route;
    // The IPv4 route messages of every datagram, in order (a dump's routes).
    std::vector<NetlinkRoute> routes;
    // The IPv4 neighbour messages of every datagram, in order.
    std::vector<NetlinkNeighbour> neighbours;
};

// The next datagram of an answer, received by `deadline`; nothing when none
// came by then or receiving failed, errno telling which. The bytes stay
// valid until the next call.
using NetlinkReceive =
    std::function<std::optional<std::span<const uint8_t>>(std::chrono::steady_clock::time_point deadline)>;

// Reads the answer to request `sequence` sent from port `portId`, datagram
// after datagram, however many it takes, until it is acknowledged or refused;
// an answer that has not ended by `deadline` is unfinished, so that one that
// never ends cannot hold the caller.
NetlinkAnswer ReadNetlinkAnswer(const NetlinkReceive& receive, uint32_t sequence, uint32_t portId,
                                std::chrono::steady_clock::time_point deadline);
