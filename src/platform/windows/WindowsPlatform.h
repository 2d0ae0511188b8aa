// The Platform of a Windows host: ICMP echo through the ICMP helper calls;
// neighbour entries, ARP probes and sweeps and the adapter list through the
// IP helper library loaded at run time, with the system's arp command where
// the library cannot set entries; a journal that marks the entries as ours;
// and Windows Sockets 1.1 for host names.
#pragma once

#include "platform/Platform.h"
#include "platform/windows/FileTrust.h"
#include "platform/windows/IpHelper.h"

#include <functional>
#include <string>

// The private object namespace of the address locks, whose boundary holds
// the Administrators group and whose descriptor lets only Administrators in:
// a standard user can neither create it first nor open it, so no one less can
// squat an address's lock. Made or opened once and kept for the life of the
// process; the prefix of names inside it, or nothing (the last error says
// why; Wine lacks private namespaces).
std::optional<std::string> OpenAddressLockNamespace();

// The shell's own process (the desktop's Explorer) opens `url`, with the
// signed-in user's unelevated rights: IShellWindows' desktop window, its
// view's IShellDispatch2::ShellExecute. False where no shell runs.
bool OpenUrlThroughDesktopShell(const std::string& url);
// ShellExecute from this process, with its rights.
bool OpenUrlWithShellExecute(const std::string& url);

// What a Windows layer works with; tests choose stand-ins.
struct WindowsPlatformSettings {
    // The command RunArp starts; empty: arp.exe of the system folder, never
    // one that the search path or the current folder would find first.
    std::string arpProgram;
    // Where the IP helper calls come from, asked anew for each operation.
    std::function<IpHelperCalls()> ipHelper = LoadIpHelperCalls;
    // The journal's folder; empty: Addrix\entries in the program data folder.
    std::string journalFolder;
    // How the journal judges the owner and kind of its folders and records.
    FileFactsQuery journalFileFacts = ReadFileFacts;
    // The prefix of the address locks' names: the private namespace that
    // only Administrators may enter; nothing when it cannot be had.
    std::function<std::optional<std::string>()> lockNamespace = OpenAddressLockNamespace;
    // Opens a URL with the signed-in user's own rights, through the
    // desktop's shell, when this process is elevated; false when it cannot.
    std::function<bool(const std::string&)> openUrlAsDesktopUser = OpenUrlThroughDesktopShell;
    // Opens a URL with this process's rights, when it is not elevated.
    std::function<bool(const std::string&)> openUrlDirectly = OpenUrlWithShellExecute;
    // How long RunArp waits for the command to end.
    uint32_t arpWaitMs = 10000;
};

class WindowsPlatform : public Platform {
public:
    explicit WindowsPlatform(std::string arpProgram = {});
    explicit WindowsPlatform(WindowsPlatformSettings settings);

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
    // One SendARP per target, from a small pool of threads, paced to at
    // most `requestsPerSecond` in all; each call waits for its own answer,
    // so `lingerMs` adds nothing. None when SendARP is missing or refuses
    // to send (Wine: not supported).
    std::optional<std::vector<ArpSweepAnswer>> SweepArp(const std::string& interfaceName, uint32_t senderAddress,
                                                        const std::vector<uint32_t>& targets,
                                                        unsigned requestsPerSecond, uint32_t lingerMs) override;
    // Echo and ARP probe block in the system's calls: they run on a thread
    // of their own, which a cancel leaves behind to finish by itself on
    // what it owns (its buffers, its copy of the IP helper table).
    bool SendEcho(uint32_t address, size_t payloadSize, uint32_t timeoutMs, CancelEvent* cancel) override;
    std::unique_ptr<EchoSeries> OpenEchoSeries(uint32_t address) override;
    std::unique_ptr<CancelEvent> CreateCancelEvent() override;
    void Sleep(uint32_t milliseconds) override;
    // A mutex named AddressLockName, in the locks' private namespace, that
    // this process created; none when the namespace cannot be had.
    std::unique_ptr<AddressLock> LockAddress(IPv4Address address) override;
    // Records the entry in the journal, then adds it as permanent with
    // CreateIpNetEntry2 on the interface of the best route to the address;
    // "arp -s ADDRESS MAC" through RunArp where that call is missing, its
    // entry then looked up in the table. The system's answer is the result,
    // its error text logged.
    bool SetNeighbour(IPv4Address address, const MacAddress& mac) override;
    // Only an address the journal records is touched, and its entry only
    // while it still binds the recorded MAC: DeleteIpNetEntry2, or
    // "arp -d ADDRESS". The record goes once the entry is gone.
    bool RemoveNeighbour(IPv4Address address) override;
    NeighbourCheck CheckNeighbour(IPv4Address address, const MacAddress& mac) override;
    // The journal's records; the interface is named by its index.
    std::vector<OwnNeighbourEntry> ListOwnNeighbours() override;
    // The routes' next hops from GetIpForwardTable, the own addresses from
    // the adapter list.
    std::optional<HostRouters> ListRouters() override;
    // SendARP of the IP helper library: not sent when it is missing or
    // refuses (Wine: not supported).
    ArpProbeResult ProbeArp(IPv4Address address, CancelEvent* cancel) override;
    // Not offered here: listening needs a packet driver the system lacks.
    FrameListenerResult ListenForFrames(const std::string& interfaceName, const MacAddress& sourcePrefix,
                                        unsigned sourcePrefixDigits) override;
    AdapterList GetAdapters() override;
    bool GetOsVersion(OsVersion& version) override;
    // Rights by elevation: the neighbour table only with IsElevated.
    NetworkRights GetNetworkRights() override;
    bool DropNetworkRights() override;
    // Whether the process token is elevated (an administrator's rights in
    // force); tests put their own answer in its place.
    virtual bool IsElevated();

    // Never with this process's elevated rights: through the desktop's
    // shell, as the signed-in user; not opened where that fails.
    bool OpenUrl(const std::string& url) override;
    std::string GetProgramPath() override;
    std::optional<FileVersion> GetFileVersion() override;
    // From the program's string-table resources, in the thread's ANSI code page.
    std::string LoadStringResource(unsigned id) override;
    // None: the dialog holds its rights by its own elevated token and runs
    // its jobs itself.
    std::string GetJobHelperPath() override;
    bool MayRunProgram(const std::string& path) override;
    NetworkRights GetProgramRights(const std::string& path) override;
    std::unique_ptr<ChildProgram> StartProgram(const std::string& path,
                                               const std::vector<std::string>& arguments) override;

    // Starts the arp command with `parameters`, without a window, and
    // waits for it up to the settings' time; true when it exited with 0.
    bool RunArp(const std::string& parameters);
    // addrix-address-10.213.7.50, within the locks' namespace
    static std::string AddressLockName(IPv4Address address);

private:
    // The system's text for `code`, for the log.
    std::string ErrorText(uint32_t code);
    // Adds the entry through the IP helper calls; replaces a dynamic entry.
    bool CreateEntry(const IpHelperCalls& calls, IPv4Address address, uint32_t interfaceIndex, const MacAddress& mac);

    WindowsPlatformSettings settings_;
};
