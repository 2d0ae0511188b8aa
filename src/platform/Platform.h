// The operating-system seam. Every call the program makes into the operating
// system goes through the one Platform that is current: the build picks the
// implementation for its OS, and tests install a fake.
#pragma once

#include "support/SystemServices.h"
#include "values/IPv4Address.h"
#include "values/MacAddress.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// The running system's version, as the Windows version query reports it.
struct OsVersion {
    uint32_t platformId = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
};

// Platform ids of the version query.
constexpr uint32_t kPlatformWin32s = 0;
constexpr uint32_t kPlatformWin32Windows = 1;
constexpr uint32_t kPlatformWin32NT = 2;
// A system that is not Windows at all.
constexpr uint32_t kPlatformOther = 0x4C4E5855;  // "LNXU"

// The four numbers of a file version record.
struct FileVersion {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;
    uint16_t revision = 0;
};

// What the process may do on the network without further rights.
struct NetworkRights {
    // How a system grants the rights that are missing.
    enum class Grant {
        Capabilities,  // to the program, one capability per right (Linux)
        Elevation,     // to the whole process, by an elevated token (Windows)
    };
    bool canSendEcho = true;
    bool canChangeNeighbours = true;
    Grant grant = Grant::Capabilities;
    // ARP probes need a packet socket of their own.
    bool canProbeArp = true;
};

// How a program started by this one ended.
struct ProgramExit {
    bool signalled = false;  // ended by a signal rather than by its own exit
    int code = 0;            // its exit status, or the signal's number
};

// A program started by this one: its standard input is a pipe only this
// handle holds, and its output and error output are read line by line.
// ReadLine belongs to one thread; CloseInput and Kill may come from another.
class ChildProgram {
public:
    enum class Stream { Output, Error };
    enum class ReadStatus {
        Line,      // `line` and `stream` hold a whole line, without its break
        TimedOut,  // nothing came within the time
        Ended,     // both streams are closed: the program is ending or gone
    };

    // Kills the program if it still runs, and reaps it.
    virtual ~ChildProgram() = default;
    virtual ReadStatus ReadLine(std::string& line, Stream& stream, uint32_t timeoutMs) = 0;
    // Closes the program's standard input, its sign to stop (see addrix-cli
    // set --stop-on-eof). Idempotent.
    virtual void CloseInput() = 0;
    // Ends the program at once, whatever it is doing.
    virtual void Kill() = 0;
    // Waits up to `timeoutMs` for the program to end; how it ended, if it has.
    virtual std::optional<ProgramExit> Wait(uint32_t timeoutMs) = 0;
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
// held for the session's life. Calls as the Platform's neighbour calls of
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

// A passive listener for the Ethernet frames that other hosts send: it
// sends nothing itself. Frames this host sends are not caught.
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

class Platform : public SystemServices {
public:
    virtual ~Platform() = default;

    // The platform in use: the installed one, or the operating system's own.
    static Platform& Current();
    // Makes `platform` current (not owned), for the log and the string
    // table too; null restores the system's own. Only while no other thread
    // uses the platform.
    static void Install(Platform* platform);
    // The operating system's implementation, defined by the per-OS layer.
    static Platform& System();

    // --- Diagnostics -------------------------------------------------------
    // The debugger output, the last error code, the local time and the
    // string resources are the SystemServices the log and macros use.
    // The system's message text for an error code, if it has one.
    virtual std::optional<std::string> GetErrorMessage(uint32_t code) = 0;
    // Whether an error code means the process lacks a right.
    virtual bool IsPermissionError(uint32_t code) = 0;
    // Milliseconds since some fixed point; wraps at 2^32.
    virtual uint32_t GetTickCount() = 0;

    // --- Threads -----------------------------------------------------------
    // Starts `body` on a new detached thread at normal priority with the
    // default stack size; false when the thread could not be created.
    virtual bool StartThread(std::function<void()> body) = 0;

    // --- Run-time libraries ------------------------------------------------
    // Null on failure, with the last error set.
    virtual void* LoadModule(const char* fileName) = 0;
    virtual void* FindEntryPoint(void* module, const char* name) = 0;
    // False on failure, with the last error set.
    virtual bool FreeModule(void* module) = 0;

    // --- Network -----------------------------------------------------------
    // Starts the socket layer; false when it is not available.
    virtual bool StartSockets() = 0;
    // Writes the host's name, NUL-terminated, into `buffer`; false on failure.
    virtual bool GetHostName(char* buffer, size_t size) = 0;
    // The standard conversion of a dotted address text (network byte order);
    // 0xFFFFFFFF when the text is not one.
    virtual uint32_t InetAddr(const char* text) = 0;
    // The first IPv4 address of a host name (network byte order), if any.
    virtual std::optional<uint32_t> LookupHost(const char* name) = 0;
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
    // Waits `milliseconds` without any way to be woken.
    virtual void Sleep(uint32_t milliseconds) = 0;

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
    // is the Platform's own; null when the system gives no channel.
    virtual std::unique_ptr<NeighbourSession> OpenNeighbourSession();
    // The host's own addresses and its routes' next hops; absent when the
    // system cannot tell.
    virtual std::optional<HostRouters> ListRouters() = 0;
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
    // whose source MAC starts with the first `sourcePrefixDigits` hexadecimal
    // digits of `sourcePrefix` (0: every source). Frames from other sources
    // are dropped by the system before they reach the program.
    virtual FrameListenerResult ListenForFrames(const std::string& interfaceName, const MacAddress& sourcePrefix,
                                                unsigned sourcePrefixDigits) = 0;

    virtual AdapterList GetAdapters() = 0;
    virtual bool GetOsVersion(OsVersion& version) = 0;
    virtual NetworkRights GetNetworkRights() = 0;
    // Gives up for good the network rights this process holds by itself
    // (Linux: its capabilities), before it starts a program that must not
    // have them; where rights come with the whole process's token (Windows)
    // there is nothing to give up. False when the system refused.
    virtual bool DropNetworkRights() = 0;

    // --- Shell and program -------------------------------------------------
    // Opens a URL in the default web browser; false when that failed.
    virtual bool OpenUrl(const std::string& url) = 0;
    // The path of the running program's file; empty when unknown.
    virtual std::string GetProgramPath() = 0;
    // The file version of the running program, if it carries one.
    virtual std::optional<FileVersion> GetFileVersion() = 0;

    // --- The job's helper ----------------------------------------------------
    // Where a front end holds no network right itself, the program that
    // holds them and runs its jobs (Linux: addrix-cli, beside the program);
    // empty where jobs run in the front end's own process.
    virtual std::string GetJobHelperPath() = 0;
    // Whether this user may start the program at `path`.
    virtual bool MayRunProgram(const std::string& path) = 0;
    // The network rights a process started from `path` by this user holds.
    virtual NetworkRights GetProgramRights(const std::string& path) = 0;
    // Starts `path` with `arguments` (after the program's own name) and an
    // empty environment; null when it could not be started, with the last
    // error set.
    virtual std::unique_ptr<ChildProgram> StartProgram(const std::string& path,
                                                       const std::vector<std::string>& arguments) = 0;
};
