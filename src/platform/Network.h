// The network as the job and the front ends use it: echo requests, cancel
// events that wake every wait on it, the neighbour (ARP) table and the locks
// on addresses, ARP probes and sweeps, the frames other hosts send, the
// adapters, and the network rights of this process.
#pragma once

#include "platform/NetworkRights.h"
#include "values/IPv4Address.h"
#include "values/MacAddress.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One IPv4 entry of a network adapter: address and mask as dotted-quad texts.
struct AdapterAddress {
    std::string address;
    std::string mask;
};

// One network adapter with its IPv4 entries, in the system's order.
struct Adapter {
    Adapter(std::vector<AdapterAddress> addresses = {}, std::string name = {})
        : addresses(std::move(addresses)), name(std::move(name)) {}

    std::vector<AdapterAddress> addresses;
    // The interface's name where the system has one ("eth0" on Linux).
    std::string name;
};

// A host that answered an ARP request of a sweep.
struct ArpSweepAnswer {
    uint32_t address = 0;  // network byte order
    std::array<uint8_t, 6> mac{};
    uint32_t roundTripUs = 0;  // from the request to the answer
};

// The host's adapter list, or why it could not be read.
struct AdapterList {
    enum class Status {
        Ok,
        NotSupported,  // the system offers no adapter list
        ListChanged,   // the list grew while it was being read
        NoAdapter,     // the host has no adapter with an IPv4 entry
    };
    Status status = Status::Ok;
    std::vector<Adapter> adapters;
    // Whatever produced the list (a system library on Windows), kept loaded
    // for as long as the list is in use.
    std::shared_ptr<const void> source = nullptr;
};

// Where an entry of ours stands while a job waits for its device.
enum class NeighbourCheck {
    Present,  // the route's interface is up and holds our entry with the MAC
    Missing,  // the route's interface is up, but our entry is gone or differs
    NoRoute,  // no unicast route to the address, or its interface is down
    Unknown,  // the system cannot tell
};

// A job's request to stop, which wakes every wait the job makes through the
// platform: an echo in flight, an ARP probe, the rest of an answer window.
// Fired from any thread; once fired it stays fired.
class CancelEvent {
public:
    virtual ~CancelEvent() = default;
    virtual void Fire() = 0;
    virtual bool IsFired() const = 0;
    // Waits up to `timeoutMs`; true as soon as the event is fired.
    virtual bool WaitFor(uint32_t timeoutMs) = 0;
};

// Echo requests to one address through one socket, as `ping` sends them:
// requests overlap, each waits its own window, and replies are matched to
// their request by identifier and sequence, with no thread per request.
class EchoSeries {
public:
    virtual ~EchoSeries() = default;
    // Sends one request with `payloadSize` zero bytes; its answer counts if
    // it comes within `windowMs` from now. False when it could not be sent.
    virtual bool Send(size_t payloadSize, uint32_t windowMs) = 0;
    // Waits up to `timeoutMs` for the answer to any request still in its
    // window; true at the first. False when the time has passed, `cancel`
    // (may be null) fired, or no request is left waiting (each was answered
    // by an ICMP error or its window has passed), whichever comes first.
    virtual bool AwaitReply(uint32_t timeoutMs, CancelEvent* cancel) = 0;
};

// Holds an address for one run of the program, across processes, until it is
// destroyed; the system releases it when the process dies.
class AddressLock {
public:
    virtual ~AddressLock() = default;
};

// One neighbour entry that carries this program's tag.
struct OwnNeighbourEntry {
    IPv4Address address;
    MacAddress mac;
    std::string interfaceName;
};

// A neighbour entry that is someone else's, so that this program neither
// replaces nor removes it: a static one, one learned from outside, or one
// another protocol tagged.
struct ForeignNeighbourEntry {
    IPv4Address address;
    std::optional<MacAddress> mac;
    std::string kind;  // what makes it someone else's: "permanent", "noarp", "protocol 4", ...
    std::string interfaceName;
};

// The neighbour table as one job uses it, over one channel to the system
// held for the session's life. Calls as the Network's neighbour calls of
// the same names; the session remembers where it set entries.
class NeighbourSession {
public:
    virtual ~NeighbourSession() = default;
    // As SetNeighbour; when it failed because an entry that is someone else's
    // is there, `foreign` names that entry.
    virtual bool Set(IPv4Address address, const MacAddress& mac, std::optional<ForeignNeighbourEntry>& foreign) = 0;
    // As RemoveNeighbour.
    virtual bool Remove(IPv4Address address) = 0;
    // As CheckNeighbour.
    virtual NeighbourCheck Check(IPv4Address address, const MacAddress& mac) = 0;
    // The entry marked as ours for `address`, if one is there.
    virtual std::optional<OwnNeighbourEntry> FindOwn(IPv4Address address) = 0;
    // The entry for `address` that is someone else's, where the system can
    // tell (Linux: on the interface of the route to it), if one is there.
    virtual std::optional<ForeignNeighbourEntry> FindForeign(IPv4Address address) = 0;
};

// The addresses no device may be given: the host's own and every next hop
// of its routes (default gateways, gateways of other routes).
struct HostRouters {
    std::vector<IPv4Address> ownAddresses;
    std::vector<IPv4Address> gateways;
};

// What an ARP probe heard.
struct ArpProbeResult {
    enum class Status {
        Done,       // the probes went out; `answers` lists who claimed the address
        NotSent,    // no route to the address, no rights, or no ARP on the system
        Cancelled,  // the cancel event fired before the probe had finished
    };
    Status status = Status::Done;
    // Each MAC that claimed the address, once, in the order they were heard.
    std::vector<MacAddress> answers;
};

// A passive listener for the frames other hosts send to everyone (broadcast
// or multicast): it sends nothing itself, and takes no frame to one host.
class FrameListener {
public:
    enum class Status { Frame, TimedOut, Cancelled, Failed };

    virtual ~FrameListener() = default;
    // Waits up to `timeoutMs` for the next frame, or until `cancel` (may be
    // null) fires. On Frame, `frame` holds it from its Ethernet header on
    // and `interfaceName` the adapter it came in on.
    virtual Status Receive(std::vector<uint8_t>& frame, std::string& interfaceName, uint32_t timeoutMs,
                           CancelEvent* cancel) = 0;
};

// A listener, or why there is none.
struct FrameListenerResult {
    enum class Status {
        Ok,
        NotSupported,  // the system offers no way to listen (Windows: it needs a packet driver)
        NoRights,      // listening needs a right the process lacks (CAP_NET_RAW)
        NoInterface,   // no such interface
        Failed,
    };
    Status status = Status::Ok;
    std::unique_ptr<FrameListener> listener;
};

// The protocol tag that marks the neighbour entries this program adds, where
// the system keeps one (Linux: `ip neigh show proto 173`).
constexpr uint8_t kNeighbourTag = 173;

class Network {
public:
    virtual ~Network() = default;

    // --- Echo and cancel events ----------------------------------------------
    // Sends one ICMP echo request with `payloadSize` bytes to `address`
    // (network byte order) and waits up to `timeoutMs`, or until `cancel`
    // (may be null) fires; true only for a successful echo reply from that
    // address in time. It may return early (an ICMP error, a failed send):
    // callers that pace their requests wait out the rest themselves.
    virtual bool SendEcho(uint32_t address, size_t payloadSize, uint32_t timeoutMs, CancelEvent* cancel) = 0;
    // A series of echo requests to `address` (network byte order) over one
    // socket; null when no socket can be had.
    virtual std::unique_ptr<EchoSeries> OpenEchoSeries(uint32_t address) = 0;
    // A new, unfired cancel event; null when the system has none to give.
    virtual std::unique_ptr<CancelEvent> CreateCancelEvent() = 0;

    // --- Neighbour (ARP) table and address ownership --------------------------
    // Takes `address` for this run; null when another run, in this process or
    // another, holds it (last error 0), or when the lock cannot be had at all
    // (the last error says why). The lock's scope is the neighbour table's:
    // the network namespace on Linux, the host on Windows.
    virtual std::unique_ptr<AddressLock> LockAddress(IPv4Address address) = 0;
    // Binds `address` to `mac` with a static entry, marked as ours (Linux:
    // the tag; Windows: a record in the program's journal of entries),
    // replacing an entry of ours or one the system keeps for itself. False
    // when the entry cannot be set: the system's refusal, or an entry that is
    // someone else's (static, learned from outside, another protocol's).
    virtual bool SetNeighbour(IPv4Address address, const MacAddress& mac) = 0;
    // Removes the entry for `address` that this program set; an entry
    // without our mark is never touched. True also when there was none.
    virtual bool RemoveNeighbour(IPv4Address address) = 0;
    // Whether `address` can be reached now and our entry binding it to `mac`
    // is in place on the interface the route to it names at this moment.
    virtual NeighbourCheck CheckNeighbour(IPv4Address address, const MacAddress& mac) = 0;
    // Every entry marked as ours, on every interface.
    virtual std::vector<OwnNeighbourEntry> ListOwnNeighbours() = 0;
    // A session for one job's neighbour calls. By default each of its calls
    // is the Network's own; null when the system gives no channel.
    virtual std::unique_ptr<NeighbourSession> OpenNeighbourSession();
    // The host's own addresses and its routes' next hops; absent when the
    // system cannot tell.
    virtual std::optional<HostRouters> ListRouters() = 0;

    // --- ARP probes and sweeps, and the frames of other hosts ------------------
    // Asks who has `address`, as RFC 5227 probes: three ARP requests with
    // sender address 0.0.0.0 on the interface of the route to the address,
    // then a short wait for late answers. Returns early when `cancel` fires.
    virtual ArpProbeResult ProbeArp(IPv4Address address, CancelEvent* cancel) = 0;
    // Asks each of `targets` (network byte order) by ARP who has it, on the
    // interface `interfaceName` with `senderAddress` as the sender, sending
    // at most `requestsPerSecond`; then waits `lingerMs` for late answers.
    // The first answer of each target, in the order they came; absent when
    // the system offers no such sweep or the interface cannot be used.
    virtual std::optional<std::vector<ArpSweepAnswer>> SweepArp(const std::string& interfaceName,
                                                                uint32_t senderAddress,
                                                                const std::vector<uint32_t>& targets,
                                                                unsigned requestsPerSecond, uint32_t lingerMs) = 0;
    // Listens on `interfaceName` (empty: every Ethernet adapter) for frames
    // sent to everyone whose source MAC starts with the first
    // `sourcePrefixDigits` hexadecimal digits of `sourcePrefix` (0: every
    // source). Other frames are dropped by the system before the program.
    virtual FrameListenerResult ListenForFrames(const std::string& interfaceName, const MacAddress& sourcePrefix,
                                                unsigned sourcePrefixDigits) = 0;

    // --- Adapters and rights ---------------------------------------------------
    virtual AdapterList GetAdapters() = 0;
    // What this process may do on the network (see Programs::GetProgramRights
    // for a program it would start).
    virtual NetworkRights GetNetworkRights() = 0;
};
