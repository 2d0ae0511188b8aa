/*
 * Checks the Windows layer's module loading, its narrowed library search, the Dll wrapper's log
 * lines and its error texts against the real system, under Windows or Wine. The plain tests call a
 * WindowsPlatform directly. The WindowsLoader fixture installs a recording platform, so a test can
 * compare the exact debugger lines the wrapper wrote. Expected texts come from SystemText, which
 * asks FormatMessageA itself, so they match whatever language and wording the running system uses.
 * The search test needs addrix-planted.dll beside the test program.
 */
#include "RecordingPlatform.h"
#include "platform/Dll.h"
#include "net/NetUtil.h"
#include "platform/windows/WindowsApi.h"
#include "platform/windows/WindowsPlatform.h"
#include "support/Format.h"
#include "support/Log.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The system's own text for a code, asked for directly.
std::string SystemText(DWORD code) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // here, so a code without text leaves it null and the result empty.
    char* text = nullptr;
    // The returned length excludes the terminating null, so the string keeps every character the
    // system gave, including its closing line break.
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
        0x400, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = text ? std::string(text, length) : std::string();
    ::LocalFree(text);
    return result;
}

// kernel32 is already mapped into every process, so the address the layer finds must equal the one
// GetProcAddress gives for that module.
TEST(WindowsModules, LoadsFindsAndFreesASystemLibrary) {
    WindowsPlatform platform;
    void* kernel = platform.LoadModule("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(platform.FindEntryPoint(kernel, "GetTickCount"),
              reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetTickCount")));
    EXPECT_TRUE(platform.FreeModule(kernel));
}

// Clearing the code before each call proves that the code read afterwards was set by that call and
// not left over from an earlier one.
TEST(WindowsModules, MissingLibraryAndEntryPointSetTheirErrorCodes) {
    WindowsPlatform platform;
    platform.SetLastError(0);
    EXPECT_EQ(platform.LoadModule("addrix-missing-library.dll"), nullptr);
    EXPECT_EQ(platform.GetLastError(), static_cast<uint32_t>(ERROR_MOD_NOT_FOUND));

    void* kernel = platform.LoadModule("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    platform.SetLastError(0);
    EXPECT_EQ(platform.FindEntryPoint(kernel, "AddrixNoSuchEntryPoint"), nullptr);
    EXPECT_EQ(platform.GetLastError(), static_cast<uint32_t>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(platform.FreeModule(kernel));
}

// A null handle is expected to fail both the lookup and the freeing with ERROR_INVALID_HANDLE.
TEST(WindowsModules, NullHandleIsNoLibrary) {
    WindowsPlatform platform;
    platform.SetLastError(0);
    EXPECT_EQ(platform.FindEntryPoint(nullptr, "GetTickCount"), nullptr);
    EXPECT_EQ(platform.GetLastError(), static_cast<uint32_t>(ERROR_INVALID_HANDLE));
    platform.SetLastError(0);
    EXPECT_FALSE(platform.FreeModule(nullptr));
    EXPECT_EQ(platform.GetLastError(), static_cast<uint32_t>(ERROR_INVALID_HANDLE));
}

// The folder of the running test program, where the build put a library of
// a name the system does not know.
std::string ProgramFolder() {
    // With a null module GetModuleFileNameA names the running executable; the folder is everything
    // before its last backslash, e.g. C:\t\tests.exe gives C:\t.
    char path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.rfind('\\'));
}

// The first assertion proves the planted library exists, so a null load below can only come from
// the search, which here covers both the program's folder and the current folder.
TEST(WindowsLibrarySearch, ALibraryBesideTheProgramOrInTheCurrentFolderIsNeverLoadedByName) {
    const std::string folder = ProgramFolder();
    ASSERT_NE(::GetFileAttributesA((folder + "\\addrix-planted.dll").c_str()), INVALID_FILE_ATTRIBUTES);
    char previous[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryA(folder.c_str()));
    WindowsPlatform platform;
    platform.SetLastError(0);
    // Through the layer's loader, and through the process's default search,
    // which the layer restricted before the program's own code ran.
    EXPECT_EQ(platform.LoadModule("addrix-planted.dll"), nullptr);
    EXPECT_EQ(platform.GetLastError(), static_cast<uint32_t>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(::LoadLibraryA("addrix-planted.dll"), nullptr);
    ::SetCurrentDirectoryA(previous);
    // The library itself loads, by its full path: only the search kept it out.
    HMODULE planted = ::LoadLibraryA((folder + "\\addrix-planted.dll").c_str());
    ASSERT_NE(planted, nullptr);
    EXPECT_NE(::GetProcAddress(planted, "AddrixPlanted"), nullptr);
    ::FreeLibrary(planted);
}

// The loader's lines with the system's codes and texts, as Windows (or Wine)
// gives them.
class WindowsLoader : public ::testing::Test {
protected:
    // The recording platform collects the debugger output for the fixture's life; each test reads
    // it through platform->DebugStrings().
    ScopedRecordingPlatform platform;
};

// The Dll lives in its own block so its destructor has run before the lines are compared; 0x7E is
// ERROR_MOD_NOT_FOUND in hex.
TEST_F(WindowsLoader, LogsAMissingLibraryWithTheSystemsText) {
    {
        Dll dll;
        EXPECT_FALSE(dll.Load("addrix-missing-library.dll"));
    }
    // One line for the failure, none from the destructor.
    EXPECT_EQ(platform->DebugStrings(),
              (std::vector<std::string>{FormatText("QRM:E:Dll::Load - Failed to load 'addrix-missing-library.dll', "
                                                   "Err: '0x7E, %s'\n",
                                                   SystemText(ERROR_MOD_NOT_FOUND).c_str())}));
}

// The expected order is the load, the error for the missing entry point, then the unload from the
// destructor; the successful lookup of GetAdaptersInfo logs nothing.
TEST_F(WindowsLoader, LogsTheLifeOfARealLibrary) {
    {
        Dll dll;
        ASSERT_TRUE(dll.Load("iphlpapi.dll"));
        EXPECT_NE(dll.GetFunctionPtr("GetAdaptersInfo"), nullptr);
        EXPECT_EQ(dll.GetFunctionPtr("AddrixNoSuchEntryPoint"), nullptr);
    }
    EXPECT_EQ(platform->DebugStrings(),
              (std::vector<std::string>{
                  "QRM:T:Dll::Load - Loaded 'iphlpapi.dll'\n",
                  FormatText("QRM:E:Dll::GetFunctionPtr - failed to get Fn 'AddrixNoSuchEntryPoint' in dll "
                             "'iphlpapi.dll', err: '0x7F, %s'\n",
                             SystemText(ERROR_PROC_NOT_FOUND).c_str()),
                  "QRM:T:Dll::Unload - Unloaded 'iphlpapi.dll'\n",
              }));
}

// With nothing loaded the library's name is empty and the code is 0x6, ERROR_INVALID_HANDLE.
TEST_F(WindowsLoader, LogsALookupWithNothingLoaded) {
    Dll dll;
    EXPECT_EQ(dll.GetFunctionPtr("GetAdaptersInfo"), nullptr);
    EXPECT_EQ(platform->DebugStrings(),
              (std::vector<std::string>{FormatText("QRM:E:Dll::GetFunctionPtr - failed to get Fn 'GetAdaptersInfo' in "
                                                   "dll '', err: '0x6, %s'\n",
                                                   SystemText(ERROR_INVALID_HANDLE).c_str())}));
}

// Asking for the text must not change the last error, and a code the system has no text for is
// shown as hex alone.
TEST_F(WindowsLoader, GivesTheCodeAloneWhenTheSystemHasNoText) {
    ::SetLastError(0x2000ABCD);
    EXPECT_EQ(GetLastErrorText(), "0x2000ABCD");
    EXPECT_EQ(::GetLastError(), 0x2000ABCDu);
}

// A single subnet check must load iphlpapi.dll first and unload it exactly once, so the library is
// not kept between checks.
TEST_F(WindowsLoader, LoadsTheIpHelperForEachSubnetCheck) {
    NetUtil::IsIpAddressInSubnet("192.168.0.90");
    const std::vector<std::string> lines = platform->DebugStrings();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "QRM:T:Dll::Load - Loaded 'iphlpapi.dll'\n");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "QRM:T:Dll::Unload - Unloaded 'iphlpapi.dll'\n"), 1);
}

TEST(WindowsErrorMessages, GivesTheSystemTextAsReturned) {
    struct Case {
        DWORD code;
        bool hasText;
    };
    // 0x2000xxxx carries the customer bit: the system has no text for it.
    const Case cases[] = {{ERROR_MOD_NOT_FOUND, true}, {ERROR_PROC_NOT_FOUND, true}, {0x2000ABCD, false}};
    WindowsPlatform platform;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::optional<std::string> message = platform.GetErrorMessage(c.code);
        ASSERT_EQ(message.has_value(), c.hasText);
        if (!c.hasText) continue;
        EXPECT_EQ(*message, SystemText(c.code));
        // The line break the system ends its texts with stays in the text.
        ASSERT_FALSE(message->empty());
        EXPECT_EQ(message->back(), '\n');
    }
}

// With no platform installed the log writes to the real debugger output; reading the code right
// after the line shows whether writing it disturbed the last error. The start-up configuration is
// restored afterwards.
TEST(WindowsLog, KeepsTheLastErrorCodeAcrossTheDebuggerOutput) {
    // The log's lines go to the real debugger output here.
    Platform::Install(nullptr);
    Log::Instance().Configure("QRM", 3, 0, nullptr, nullptr);
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    LogScope("Dll::Load").Error("Failed to load '%s'", "x.dll");
    const DWORD code = ::GetLastError();
    Log::Instance().Configure("", 2, 0, nullptr, nullptr);
    EXPECT_EQ(code, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
