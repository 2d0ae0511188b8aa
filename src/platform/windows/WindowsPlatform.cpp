/*
 * The general Windows operations of the Platform: one instance for the whole process from
 * Platform::System, threads through CreateThread, Windows Sockets startup and the old name
 * lookups, and the clock, the last error and the system version passed through from the system.
 * The rights the program holds follow from its token's elevation alone, and that same test chooses
 * how a URL is opened. The calls for helper programs all answer that none runs here. Settings are
 * fixed at construction, with the journal folder filled in there, and the other Windows files read
 * them for each operation.
 */
#include "platform/windows/WindowsPlatform.h"

#include "platform/windows/EntryJournal.h"
#include "platform/windows/WindowsApi.h"
#include "support/Log.h"

#include <climits>
#include <cstring>
#include <memory>

namespace {

// Windows Sockets 1.1, the version the program is written for.
constexpr WORD kSocketsVersion = MAKEWORD(1, 1);

// Takes ownership of the function that StartThread allocated, so it is deleted when the body
// returns; the thread's exit code is always 0.
DWORD WINAPI RunThreadBody(void* parameter) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(parameter));
    (*body)();
    return 0;
}

}  // namespace

// Built on the first call and shared for the rest of the process, with default settings: the
// system's arp.exe and the default journal folder.
Platform& Platform::System() {
    static WindowsPlatform platform;
    return platform;
}

namespace {

// Only the arp command differs from the defaults.
WindowsPlatformSettings WithArpProgram(std::string arpProgram) {
    WindowsPlatformSettings settings;
    settings.arpProgram = std::move(arpProgram);
    return settings;
}

}  // namespace

WindowsPlatform::WindowsPlatform(std::string arpProgram) : WindowsPlatform(WithArpProgram(std::move(arpProgram))) {}

WindowsPlatform::WindowsPlatform(WindowsPlatformSettings settings) : settings_(std::move(settings)) {
    // The default folder is set here once, so every journal operation uses the same folder.
    if (settings_.journalFolder.empty()) settings_.journalFolder = EntryJournal::DefaultFolder();
}

void WindowsPlatform::WriteDebugString(const char* text) {
    ::OutputDebugStringA(text);
    // Standard error too, as on Linux, where there is one (a console
    // program): one write per line, so that threads never interleave.
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    // Without a standard error handle, as in a program with no console, only the debugger gets the
    // text.
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(error, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

uint32_t WindowsPlatform::GetLastError() { return ::GetLastError(); }

void WindowsPlatform::SetLastError(uint32_t code) { ::SetLastError(code); }

LocalTime WindowsPlatform::GetLocalTime() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    LocalTime time;
    // Only month, day and the time of day are passed on; the year and weekday are dropped.
    time.hour = now.wHour;
    time.minute = now.wMinute;
    time.second = now.wSecond;
    time.millisecond = now.wMilliseconds;
    time.month = now.wMonth;
    time.day = now.wDay;
    return time;
}

// Milliseconds since the system started, as a 32-bit count that wraps after about 49.7 days.
uint32_t WindowsPlatform::GetTickCount() { return ::GetTickCount(); }

bool WindowsPlatform::StartThread(std::function<void()> body) {
    auto parameter = std::make_unique<std::function<void()>>(std::move(body));
    HANDLE thread = ::CreateThread(nullptr, 0, RunThreadBody, parameter.get(), 0, nullptr);
    if (thread == nullptr) return false;
    // Released only after CreateThread succeeds: on failure the unique_ptr still frees the body,
    // and on success RunThreadBody deletes it.
    parameter.release();  // the thread owns it now
    ::CloseHandle(thread);
    return true;
}

bool WindowsPlatform::StartSockets() {
    WSADATA data{};
    // Version 1.1 is asked for. A library that settles on another version is cleaned up at once,
    // and the call counts as failed.
    if (::WSAStartup(kSocketsVersion, &data) != 0) return false;
    if (data.wVersion != kSocketsVersion) {
        ::WSACleanup();
        return false;
    }
    return true;
}

bool WindowsPlatform::GetHostName(char* buffer, size_t size) {
    if (size == 0) return false;
    // gethostname takes an int length, so a larger size is capped at INT_MAX.
    const int length = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    if (::gethostname(buffer, length) != 0) return false;
    // Whatever gethostname wrote, the buffer now ends in a NUL.
    buffer[size - 1] = '\0';
    return true;
}

uint32_t WindowsPlatform::InetAddr(const char* text) { return ::inet_addr(text); }

std::optional<uint32_t> WindowsPlatform::LookupHost(const char* name) {
    const hostent* host = ::gethostbyname(name);
    // Only an IPv4 answer with four-byte addresses is taken, and only its first address, copied as
    // it is in network order.
    if (host == nullptr || host->h_addrtype != AF_INET || host->h_length != 4 || host->h_addr_list == nullptr ||
        host->h_addr_list[0] == nullptr) {
        return std::nullopt;
    }
    uint32_t address = 0;
    std::memcpy(&address, host->h_addr_list[0], sizeof address);
    return address;
}

bool WindowsPlatform::GetOsVersion(OsVersion& version) {
    OSVERSIONINFOA info{};
    static_assert(sizeof info == 148, "the version query takes the 148-byte structure");
    // The size field tells the call which structure it was handed.
    info.dwOSVersionInfoSize = sizeof info;
    if (!::GetVersionExA(&info)) return false;
    version.platformId = info.dwPlatformId;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    return true;
}

NetworkRights WindowsPlatform::GetNetworkRights() {
    // ICMP echo needs no rights on Windows; neighbour entries need an
    // administrator's elevated token.
    NetworkRights rights;
    // Neighbour entries need elevation, so that alone decides; elevation is also named as the way
    // to gain the right.
    rights.canChangeNeighbours = IsElevated();
    rights.grant = NetworkRights::Grant::Elevation;
    return rights;
}

bool WindowsPlatform::IsElevated() {
    // A token that cannot be asked (a system before Vista has no elevation)
    // counts as elevated: the system's answer to the entry itself decides.
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return true;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool known = ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    ::CloseHandle(token);
    // A failed elevation query also counts as elevated, just as a token that cannot be opened
    // does.
    return !known || elevation.TokenIsElevated != 0;
}

bool WindowsPlatform::OpenUrl(const std::string& url) {
    // An elevated browser would hand every page it opens an administrator's
    // rights: only the desktop's shell, as the signed-in user, opens it.
    if (!IsElevated()) return settings_.openUrlDirectly(url);
    if (settings_.openUrlAsDesktopUser(url)) return true;
    GlobalLogScope.Error("WindowsPlatform::OpenUrl - the desktop's shell could not open '%s' with the signed-in "
                         "user's rights; it is not opened with this program's elevated ones",
                         url.c_str());
    return false;
}

// No helper program exists here: an empty path, MayRunProgram always false, and StartProgram
// failing with ERROR_NOT_SUPPORTED.
std::string WindowsPlatform::GetJobHelperPath() { return {}; }

bool WindowsPlatform::MayRunProgram(const std::string&) { return false; }

// Answers with this process's own rights, whatever the path.
NetworkRights WindowsPlatform::GetProgramRights(const std::string&) { return GetNetworkRights(); }

std::unique_ptr<ChildProgram> WindowsPlatform::StartProgram(const std::string&, const std::vector<std::string>&) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

// Nothing to drop: the rights come with the token and stay with it.
bool WindowsPlatform::DropNetworkRights() { return true; }
