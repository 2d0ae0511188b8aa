// A whole Platform for tests: records what the program asks of the operating
// system and answers from what the test programmed. Thread-safe. A test of a
// room that is handed one or two interfaces takes the small fakes beside
// this one instead (FakeNetwork, FakePrograms, FakeTickClock, ...).
#pragma once

#include "platform/Platform.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

// Frames for a test's listeners: what a test pushes, each listener made
// from the feed hands out in order, waiting for it in real time.
class FakeFrameFeed : public std::enable_shared_from_this<FakeFrameFeed> {
public:
    void Push(std::vector<uint8_t> frame, std::string interfaceName = "eth0");
    // A listener that takes the frames pushed from now on.
    std::unique_ptr<FrameListener> MakeListener();

    // Waits up to `timeoutMs` for a frame pushed after `position`.
    FrameListener::Status Next(size_t& position, std::vector<uint8_t>& frame, std::string& interfaceName,
                               uint32_t timeoutMs, CancelEvent* cancel);

private:
    std::mutex mutex_;
    std::condition_variable pushed_;
    std::vector<std::pair<std::vector<uint8_t>, std::string>> frames_;
};

class FakePlatform : public Platform {
public:
    struct EchoCall {
        uint32_t address;
        size_t payloadSize;
        uint32_t timeoutMs;
    };

    // --- Programmed answers (set before use; hooks run on the calling thread)
    std::function<bool(const EchoCall&)> onEcho;                // default: no answer
    std::function<NeighbourCheck(IPv4Address)> onCheckNeighbour;  // default: the entry is in place
    // Neighbour entries: whether setting / removing works (default: yes).
    std::function<bool(IPv4Address, const MacAddress&)> onSetNeighbour;
    std::function<bool(IPv4Address)> onRemoveNeighbour;
    // Entries that are someone else's: setting an entry for one of their
    // addresses is refused with kForeignEntryError and names the entry, and
    // removing leaves them.
    std::vector<ForeignNeighbourEntry> foreignNeighbours;
    static constexpr uint32_t kForeignEntryError = 17;
    // The host's own addresses and its routes' next hops; absent: unknown.
    std::optional<HostRouters> routers = HostRouters{};
    // The ARP probe's answer; default: sent, nobody answered.
    std::function<ArpProbeResult(IPv4Address, CancelEvent*)> onProbeArp;
    std::function<bool(const std::string&)> onOpenUrl;          // default: opened
    std::function<bool(std::function<void()>&)> onStartThread; // default: real thread
    // Host-name lookups, after they are recorded; default: from `hosts`.
    std::function<std::optional<uint32_t>(const std::string&)> onLookupHost;
    // The answers of an ARP sweep: (interface, sender, targets) -> answers.
    std::function<std::optional<std::vector<ArpSweepAnswer>>(const std::string&, uint32_t, const std::vector<uint32_t>&)>
        onSweepArp;  // default: nobody answers
    // A frame listener: (interface, prefix, prefix digits) -> listener;
    // default: not supported.
    std::function<FrameListenerResult(const std::string&, const MacAddress&, unsigned)> onListenForFrames;
    // Run-time libraries; a hook that fails sets the last error itself.
    std::function<void*(const char*)> onLoadModule;              // default: fails, 126
    std::function<void*(void*, const char*)> onFindEntryPoint;   // default: fails, 127
    std::function<bool(void*)> onFreeModule;                     // default: fails, 6
    std::optional<std::string> hostName = std::string("fakehost");
    std::map<std::string, uint32_t> hosts;  // name -> address, network order
    AdapterList adapters{AdapterList::Status::NoAdapter, {}};
    std::optional<OsVersion> osVersion = OsVersion{kPlatformOther, 0, 0};
    std::map<uint32_t, std::string> errorMessages;
    std::optional<FileVersion> fileVersion = FileVersion{1, 0, 5, 0};
    std::string programPath = "/build/addrix-cli";
    // The job's helper: its path (empty: jobs run in this process), whether
    // this user may run it, and the rights it holds.
    std::string jobHelperPath;
    bool mayRunHelper = true;
    NetworkRights helperRights;
    // A program start: (path, arguments) -> the child, or null with the last
    // error set; default: the start fails with error 2.
    std::function<std::unique_ptr<ChildProgram>(const std::string&, const std::vector<std::string>&)>
        onStartProgram;
    // The error code that means a missing right.
    static constexpr uint32_t kPermissionError = 1;
    std::map<unsigned, std::string> strings = CopyBuiltInStrings();  // id -> text; the program's own at first
    NetworkRights rights;  // without canSendEcho no echo series opens
    bool networkRightsDropped = false;  // set by DropNetworkRights
    bool socketsAvailable = true;
    bool cancelEventsAvailable = true;
    // Addresses that another process holds (network order): LockAddress
    // refuses them as it refuses those this process holds.
    std::set<uint32_t> addressesHeldElsewhere;
    // When not 0, no lock can be had at all: LockAddress refuses every
    // address with this last error.
    uint32_t lockError = 0;
    std::atomic<uint32_t> tickCount{0};  // read by workers, set by tests
    LocalTime localTime{9, 15, 2, 31, 6, 12};

    // --- Recorded calls
    std::vector<std::string> DebugLines() const;  // without their line feeds
    std::vector<EchoCall> EchoCalls() const;
    // How many echo series were opened; each request of one is an echo call too.
    int EchoSeriesOpened() const;
    // Each neighbour change in the arp command's words: "-s ADDRESS MAC"
    // for SetNeighbour, "-d ADDRESS" for RemoveNeighbour.
    std::vector<std::string> ArpCalls() const;
    std::vector<IPv4Address> ArpProbes() const;
    // Every wait for the rest of a window, through Sleep or a cancel event,
    // in milliseconds; none of them takes any time.
    std::vector<uint32_t> Waits() const;
    // The entries that carry our tag: set by SetNeighbour, removed by
    // RemoveNeighbour; a test may leave some behind as a dead run would.
    std::vector<OwnNeighbourEntry> OwnNeighbours() const;
    void SetOwnNeighbours(std::vector<OwnNeighbourEntry> entries);
    // Addresses this process holds locks on now (network order).
    std::set<uint32_t> LockedAddresses() const;
    std::vector<std::string> OpenedUrls() const;
    std::vector<std::string> LookedUpNames() const;
    int OsVersionQueries() const;
    int AdapterQueries() const;
    int NeighbourSessionsOpened() const;
    // The entry of `foreignNeighbours` for `address`, if any.
    std::optional<ForeignNeighbourEntry> ForeignNeighbour(IPv4Address address) const;
    void ClearRecords();

    void WriteDebugString(const char* text) override;
    uint32_t GetLastError() override;
    void SetLastError(uint32_t code) override;
    std::optional<std::string> GetErrorMessage(uint32_t code) override;
    bool IsPermissionError(uint32_t code) override;
    LocalTime GetLocalTime() override;
    uint32_t GetTickCount() override;

    bool StartThread(std::function<void()> body) override;

    void* LoadModule(const char* fileName) override;
    void* FindEntryPoint(void* module, const char* name) override;
    bool FreeModule(void* module) override;

    bool StartSockets() override;
    bool GetHostName(char* buffer, size_t size) override;
    uint32_t InetAddr(const char* text) override;
    std::optional<uint32_t> LookupHost(const char* name) override;
    std::optional<std::vector<ArpSweepAnswer>> SweepArp(const std::string& interfaceName, uint32_t senderAddress,
                                                        const std::vector<uint32_t>& targets,
                                                        unsigned requestsPerSecond, uint32_t lingerMs) override;
    bool SendEcho(uint32_t address, size_t payloadSize, uint32_t timeoutMs, CancelEvent* cancel) override;
    std::unique_ptr<EchoSeries> OpenEchoSeries(uint32_t address) override;
    // Its WaitFor returns at once, fired or not, after recording the wait.
    std::unique_ptr<CancelEvent> CreateCancelEvent() override;
    void Sleep(uint32_t milliseconds) override;
    std::unique_ptr<AddressLock> LockAddress(IPv4Address address) override;
    bool SetNeighbour(IPv4Address address, const MacAddress& mac) override;
    bool RemoveNeighbour(IPv4Address address) override;
    NeighbourCheck CheckNeighbour(IPv4Address address, const MacAddress& mac) override;
    std::vector<OwnNeighbourEntry> ListOwnNeighbours() override;
    // Its calls are the fake's own, and a refused set names the foreign entry.
    std::unique_ptr<NeighbourSession> OpenNeighbourSession() override;
    std::optional<HostRouters> ListRouters() override;
    ArpProbeResult ProbeArp(IPv4Address address, CancelEvent* cancel) override;
    FrameListenerResult ListenForFrames(const std::string& interfaceName, const MacAddress& sourcePrefix,
                                        unsigned sourcePrefixDigits) override;
    AdapterList GetAdapters() override;
    bool GetOsVersion(OsVersion& version) override;
    NetworkRights GetNetworkRights() override;
    bool DropNetworkRights() override;

    bool OpenUrl(const std::string& url) override;
    std::string GetProgramPath() override;
    std::optional<FileVersion> GetFileVersion() override;
    std::string LoadStringResource(unsigned id) override;
    std::string GetJobHelperPath() override;
    bool MayRunProgram(const std::string& path) override;
    NetworkRights GetProgramRights(const std::string& path) override;
    std::unique_ptr<ChildProgram> StartProgram(const std::string& path,
                                               const std::vector<std::string>& arguments) override;

    // Called by the fake's cancel events and locks.
    void RecordWait(uint32_t milliseconds);
    void Unlock(uint32_t address);

private:
    static std::map<unsigned, std::string> CopyBuiltInStrings();

    mutable std::mutex mutex_;
    std::string pendingDebug_;
    std::vector<std::string> debugLines_;
    std::vector<EchoCall> echoCalls_;
    std::vector<std::string> arpCalls_;
    std::vector<IPv4Address> arpProbes_;
    std::vector<uint32_t> waits_;
    std::vector<OwnNeighbourEntry> ownNeighbours_;
    std::set<uint32_t> locked_;
    std::vector<std::string> openedUrls_;
    std::vector<std::string> lookedUpNames_;
    int osVersionQueries_ = 0;
    int adapterQueries_ = 0;
    int echoSeriesOpened_ = 0;
    int neighbourSessionsOpened_ = 0;
};

// Installs a fake for the lifetime of a scope.
class ScopedFakePlatform {
public:
    ScopedFakePlatform() { Platform::Install(&fake); }
    ~ScopedFakePlatform() { Platform::Install(nullptr); }
    FakePlatform* operator->() { return &fake; }
    FakePlatform& operator*() { return fake; }
    FakePlatform fake;
};
