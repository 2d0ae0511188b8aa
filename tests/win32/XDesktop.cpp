#include "XDesktop.h"

#include <atomic>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr DWORD kXdotoolTimeoutMs = 30000;

bool UnderWine() {
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// Unix paths as this process sees them: through Wine's drive Z:, the root.
std::string DosPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::optional<std::string> XDesktop::Unavailable() {
    if (!UnderWine()) return "not under Wine: the X keyboard drives only Wine's windows";
    char display[64] = {};
    if (!::GetEnvironmentVariableA("DISPLAY", display, sizeof display) || !display[0])
        return "no X display (DISPLAY is not set; run under scripts/wine-desktop)";
    if (!Exists(DosPath(kXdotool))) return "xdotool is not installed (scripts/setup windows)";
    return std::nullopt;
}

bool XDesktop::Xdotool(const std::string& arguments, const std::function<void()>& pump) {
    // Wine starts Unix programs but hands out no handle to wait on them:
    // the shell around xdotool leaves its exit status in a file.
    static std::atomic<int> runs{0};
    const std::string status =
        "/tmp/addrix-xdotool-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++runs);
    std::string command = "/bin/sh -c \"" + std::string(kXdotool) + " " + arguments + "; echo $? > " + status + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    if (process.hProcess) ::CloseHandle(process.hProcess);
    if (process.hThread) ::CloseHandle(process.hThread);

    const std::string statusFile = DosPath(status);
    const DWORD start = ::GetTickCount();
    std::string text;
    while (::GetTickCount() - start < kXdotoolTimeoutMs) {
        pump();
        std::ifstream in(statusFile);
        if (std::getline(in, text) && !text.empty()) break;
        ::Sleep(5);
    }
    ::DeleteFileA(statusFile.c_str());
    return text == "0";
}

std::optional<std::string> XDesktop::XWindowOf(HWND window) {
    // Wine's X11 driver keeps the X window of each top-level window here.
    const auto xWindow = reinterpret_cast<ULONG_PTR>(::GetPropA(window, "__wine_x11_whole_window"));
    if (!xWindow) return std::nullopt;
    return std::to_string(xWindow);
}
