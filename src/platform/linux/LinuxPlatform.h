// The Platform of a Linux host: ICMP echo and ARP probes through sockets,
// neighbour entries through rtnetlink, address locks as bytes of the
// package's lock file (abstract Unix sockets without it), adapters and host lookup through the C library.
#pragma once

#include "platform/Platform.h"

class LinuxPlatform : public Platform {
public:
    // The last-error codes of the run-time library calls, kept apart from the
    // C library's errno values. Each has as its message the dynamic loader's
    // text for the calling thread's latest failure of that kind, if any.
    static constexpr uint32_t kModuleNotLoaded = 0x2000007E;     // the library could not be loaded
    static constexpr uint32_t kEntryPointNotFound = 0x2000007F;  // the library has no such entry point
    static constexpr uint32_t kInvalidModule = 0x20000006;       // no library held, or it could not be released
    // The package's address lock could not be had; its message says why.
    static constexpr uint32_t kAddressLockRefused = 0x20000100;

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
    // Through a packet socket (CAP_NET_RAW).
    std::optional<std::vector<ArpSweepAnswer>> SweepArp(const std::string& interfaceName, uint32_t senderAddress,
                                                        const std::vector<uint32_t>& targets,
                                                        unsigned requestsPerSecond, uint32_t lingerMs) override;
    // Echo, probe and waits poll their socket alongside the cancel event's
    // eventfd.
    bool SendEcho(uint32_t address, size_t payloadSize, uint32_t timeoutMs, CancelEvent* cancel) override;
    std::unique_ptr<EchoSeries> OpenEchoSeries(uint32_t address) override;
    std::unique_ptr<CancelEvent> CreateCancelEvent() override;
    void Sleep(uint32_t milliseconds) override;
    // A byte of the package's lock file (AddressLockStore); where its folder
    // does not exist, an abstract Unix socket bound to AddressLockName. A
    // lock of the package's file that cannot be had at all sets
    // kAddressLockRefused, whose message says why.
    std::unique_ptr<AddressLock> LockAddress(IPv4Address address) override;
    bool SetNeighbour(IPv4Address address, const MacAddress& mac) override;
    bool RemoveNeighbour(IPv4Address address) override;
    NeighbourCheck CheckNeighbour(IPv4Address address, const MacAddress& mac) override;
    std::vector<OwnNeighbourEntry> ListOwnNeighbours() override;
    // One rtnetlink socket for the session's life.
    std::unique_ptr<NeighbourSession> OpenNeighbourSession() override;
    // From one dump of the route tables.
    std::optional<HostRouters> ListRouters() override;
    // Over a packet socket.
    ArpProbeResult ProbeArp(IPv4Address address, CancelEvent* cancel) override;
    // A packet socket with a classic BPF filter on the source MAC (CAP_NET_RAW).
    FrameListenerResult ListenForFrames(const std::string& interfaceName, const MacAddress& sourcePrefix,
                                        unsigned sourcePrefixDigits) override;
    AdapterList GetAdapters() override;
    bool GetOsVersion(OsVersion& version) override;
    NetworkRights GetNetworkRights() override;
    bool DropNetworkRights() override;

    bool OpenUrl(const std::string& url) override;
    std::string GetProgramPath() override;
    std::optional<FileVersion> GetFileVersion() override;
    // Served from the table compiled into the program.
    std::string LoadStringResource(unsigned id) override;
    // The addrix-cli beside this program, unless SetJobHelperPath named another.
    std::string GetJobHelperPath() override;
    bool MayRunProgram(const std::string& path) override;
    // Root's, or the file capabilities of `path` (CAP_NET_RAW, CAP_NET_ADMIN).
    NetworkRights GetProgramRights(const std::string& path) override;
    // Through posix_spawn, with the signal mask and dispositions reset.
    std::unique_ptr<ChildProgram> StartProgram(const std::string& path,
                                               const std::vector<std::string>& arguments) override;
    // Names the helper for programs that do not live beside it (tests, a
    // build tree's own programs); empty: jobs run in this process.
    void SetJobHelperPath(std::string path);

    // The abstract socket name ("addrix/address/10.213.7.50", after the
    // leading NUL byte) whose binding holds an address on a machine without
    // the package's lock folder.
    static std::string AddressLockName(IPv4Address address);
    // The calling thread's reason for its latest kAddressLockRefused.
    static std::optional<std::string> AddressLockRefusal();

private:
    std::optional<std::string> jobHelperPath_;
};
