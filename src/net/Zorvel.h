// The probes through which the program touches the network: one ICMP echo
// request, an ARP probe, and adding or removing a static neighbour (ARP)
// entry of our own. Each goes through the Network it is handed; the forms
// without one use the current platform's.
#pragma once

#include "values/IPv4Address.h"
#include "values/MacAddress.h"
#include "platform/HostNames.h"
#include "platform/Network.h"
#include "platform/TickClock.h"

#include <cstdint>

namespace Zorvel {

// True when `host` answered one echo request of `size` payload bytes within
// `timeoutMs`. Hosts that resolve to 0.0.0.0 or 255.255.255.255 are refused.
// Unanswered, it returns only when its whole window has passed, however
// early the request failed, so that a caller that pings again at once sends
// at most one request per window; `cancel` (may be null) ends the wait.
bool Ping(const char* host, uint32_t timeoutMs, uint16_t size, CancelEvent* cancel = nullptr);
// The same through `network`, paced on `clock`, the host looked up by `names`.
bool Ping(Network& network, TickClock& clock, HostNames& names, const char* host, uint32_t timeoutMs, uint16_t size,
          CancelEvent* cancel = nullptr);
// The same for an address already read: nothing is looked up, and the log
// names the address in its dotted form.
bool Ping(IPv4Address address, uint32_t timeoutMs, uint16_t size, CancelEvent* cancel = nullptr);
bool Ping(Network& network, TickClock& clock, IPv4Address address, uint32_t timeoutMs, uint16_t size,
          CancelEvent* cancel = nullptr);

// The same through `series`, the socket a job keeps for all its requests to
// `address`: logged, paced and refused as Ping, and only an answer to this
// request, within its window, counts.
bool Ping(EchoSeries& series, IPv4Address address, uint32_t timeoutMs, uint16_t size, CancelEvent* cancel);
bool Ping(EchoSeries& series, TickClock& clock, IPv4Address address, uint32_t timeoutMs, uint16_t size,
          CancelEvent* cancel);

// Sends one request of `size` payload bytes through `series`, whose answer
// counts within `timeoutMs`, and returns at once; logged as Ping logs its
// request. False when it could not be sent.
bool PingInSeries(EchoSeries& series, IPv4Address address, uint32_t timeoutMs, uint16_t size);

// Sets the static entry binding `address` to `mac` (written to the log and
// to the arp command as XX-XX-XX-XX-XX-XX); false when it could not be set.
bool ArpAdd(IPv4Address address, const MacAddress& mac);
bool ArpAdd(Network& network, IPv4Address address, const MacAddress& mac);

// Removes the entry that ArpAdd set for `address`.
void ArpDel(IPv4Address address);
void ArpDel(Network& network, IPv4Address address);

// The same two through a job's session, logged alike. When the entry could
// not be set because one that is someone else's is there, `foreign` names it.
bool ArpAdd(NeighbourSession& session, IPv4Address address, const MacAddress& mac,
            std::optional<ForeignNeighbourEntry>& foreign);
void ArpDel(NeighbourSession& session, IPv4Address address);

// Asks with ARP who has `address`; see Network::ProbeArp.
ArpProbeResult ArpProbe(IPv4Address address, CancelEvent* cancel);
ArpProbeResult ArpProbe(Network& network, IPv4Address address, CancelEvent* cancel);

}  // namespace Zorvel
