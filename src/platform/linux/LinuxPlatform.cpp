/*
 * Implements LinuxPlatform's general services: debug text to standard error, a per-thread
 * last-error code, local time and a monotonic tick count, detached threads, host name and IPv4
 * lookup, opening a URL through the desktop opener, and the program's path, version and built-in
 * strings. The methods are independent of one another; the only state they share is the
 * thread-local error code that GetLastError and SetLastError read and write.
 */
#include "platform/linux/LinuxPlatform.h"

#include "support/StringTable.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

// Handed to posix_spawnp so the opener inherits this process's environment.
extern char** environ;

namespace {
// Per thread, so each thread reads back only the code it set itself, starting at zero.
thread_local uint32_t lastError = 0;
}

Platform& Platform::System() {
    // A function-local static is constructed once, on first call, even when several threads call
    // at once.
    static LinuxPlatform platform;
    return platform;
}

void LinuxPlatform::WriteDebugString(const char* text) {
    // One write per line, so lines of different threads never interleave.
    size_t length = std::strlen(text);
    // Loops over partial writes; EINTR retries, while zero or any other failure drops the rest
    // silently.
    while (length > 0) {
        ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

uint32_t LinuxPlatform::GetLastError() { return lastError; }

void LinuxPlatform::SetLastError(uint32_t code) { lastError = code; }

LocalTime LinuxPlatform::GetLocalTime() {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    LocalTime time;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
    // Truncated to whole milliseconds: 999999 microseconds gives 999.
    time.millisecond = static_cast<int>(now.tv_usec / 1000);
    // tm_mon counts from zero, so January becomes 1.
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    return time;
}

uint32_t LinuxPlatform::GetTickCount() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Computed in 64 bits, then cut to 32, so the count wraps to zero about every 49.7 days (2^32
    // ms).
    return static_cast<uint32_t>(ms);
}

bool LinuxPlatform::StartThread(std::function<void()> body) {
    try {
        // std::thread throws system_error when no thread can be started; detaching means nobody
        // joins it.
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool LinuxPlatform::StartSockets() { return true; }

bool LinuxPlatform::GetHostName(char* buffer, size_t size) {
    if (size == 0) return false;
    if (::gethostname(buffer, size) != 0) return false;
    // A truncated name may lack its terminator, so the last byte is forced to NUL.
    buffer[size - 1] = '\0';
    return true;
}

uint32_t LinuxPlatform::InetAddr(const char* text) { return ::inet_addr(text); }

std::optional<uint32_t> LinuxPlatform::LookupHost(const char* name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // The hints ask for IPv4 only; the first IPv4 entry wins, its address kept in network byte
    // order.
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
    std::optional<uint32_t> address;
    for (addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr) {
            address = reinterpret_cast<sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    ::freeaddrinfo(found);
    return address;
}

bool LinuxPlatform::GetOsVersion(OsVersion& version) {
    version.platformId = kPlatformOther;
    version.major = 0;
    version.minor = 0;
    return true;
}

bool LinuxPlatform::OpenUrl(const std::string& url) {
    // The desktop's opener, like the Windows shell's "open" verb. Without a
    // desktop environment it may run the browser in the foreground, so it is
    // awaited only briefly: an opener still running then has started the
    // browser, and is reaped in the background.
    constexpr auto kOpenerGrace = std::chrono::milliseconds(2000);
    constexpr auto kPollInterval = std::chrono::milliseconds(20);
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t child = 0;
    // posix_spawnp searches PATH for the opener.
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + kOpenerGrace;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        // Only a normal exit with status zero counts as opened; a nonzero status or a signal is
        // failure.
        if (ended == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // EINTR keeps polling; any other waitpid failure gives up.
        if (ended < 0 && errno != EINTR) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    // Should no thread be had for it, the opener is reaped when we exit.
    StartThread([child] { ::waitpid(child, nullptr, 0); });
    return true;
}

std::string LinuxPlatform::GetProgramPath() {
    std::error_code error;
    // The error_code overload reports failure instead of throwing, and failure yields an empty
    // string.
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::optional<FileVersion> LinuxPlatform::GetFileVersion() {
    // The build stamps the program with its project version.
    return FileVersion{ADDRIX_FILE_VERSION};
}

std::string LinuxPlatform::LoadStringResource(unsigned id) { return FindBuiltInString(id); }
