// Run-time libraries through the Windows loader, from the system folder
// only, and the system's error texts.
#include "platform/windows/WindowsPlatform.h"

#include "platform/windows/SystemLibrary.h"
#include "platform/windows/WindowsApi.h"

namespace {

// Before any code of the program runs its own initialisation, the loader is
// told to look for libraries in the system folder alone: the program may run
// elevated from a folder a standard user can write (a zip unpacked into
// Downloads), and a library planted beside it, or in the current folder or on
// the search path, must never be loaded. The libraries the program imports
// are the system's known ones, which the loader always takes from the system
// folder (tests/windows/CheckImports.cmake holds the build to that).
__attribute__((constructor(101))) void RestrictLibrarySearch() {
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

void* LoadSystemLibrary(const char* fileName) {
    return ::LoadLibraryExA(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void* WindowsPlatform::LoadModule(const char* fileName) { return LoadSystemLibrary(fileName); }

void* WindowsPlatform::FindEntryPoint(void* module, const char* name) {
    // A null handle would search the program itself.
    if (module == nullptr) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

bool WindowsPlatform::FreeModule(void* module) {
    if (module == nullptr) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return ::FreeLibrary(static_cast<HMODULE>(module)) != 0;
}

bool WindowsPlatform::IsPermissionError(uint32_t code) { return code == ERROR_ACCESS_DENIED; }

std::optional<std::string> WindowsPlatform::GetErrorMessage(uint32_t code) {
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
        0x400, reinterpret_cast<char*>(&text), 0, nullptr);
    if (text == nullptr) return std::nullopt;
    // The text as the system gives it, its line break included.
    std::optional<std::string> message;
    if (length > 0) message.emplace(text, length);
    ::LocalFree(text);
    return message;
}
