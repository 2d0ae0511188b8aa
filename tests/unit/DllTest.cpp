/*
 * Checks Dll, which loads one library through the platform, looks up entry points in it, and
 * releases it on Unload, a second Load or destruction. Also checks GetLastErrorText, which formats
 * the platform's last error code. The fake platform stands in for the loader. Each test programs
 * its load, lookup and free calls, then reads back the debug lines Dll writes through Log, in the
 * form prefix:level:method - text. The tests pin which actions log, their exact wording, and that
 * the last error code stays as the failing call set it.
 */
#include "platform/Dll.h"

#include "platform/fake/FakePlatform.h"
#include "support/Log.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Lines = std::vector<std::string>;

// A library the fake pretends to hold; only its address matters.
int fakeLibrary;
void* const kModule = &fakeLibrary;
int fakeEntryPoint;
void* const kEntryPoint = &fakeEntryPoint;

class DllTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The prefix QRM and level 3 let trace lines (T) through as well as error lines (E).
        // TearDown restores an empty prefix and level 2.
        Log::Instance().Configure("QRM", 3, 0, nullptr, nullptr);
        // Codes 126 and 127 appear as 0x7E and 0x7F in the expected lines below.
        platform->errorMessages[126] = "The specified module could not be found.";
        platform->errorMessages[127] = "The specified procedure could not be found.";
    }
    void TearDown() override { Log::Instance().Configure("", 2, 0, nullptr, nullptr); }

    // Loads succeed with kModule; "GetAdaptersInfo" is its only entry point.
    void ProgramLibrary() {
        platform->onLoadModule = [](const char*) { return kModule; };
        // Any other name or module sets last error 127 and returns null, as a failed lookup would.
        platform->onFindEntryPoint = [this](void* module, const char* name) -> void* {
            if (module == kModule && std::string(name) == "GetAdaptersInfo") return kEntryPoint;
            platform->SetLastError(127);
            return nullptr;
        };
        // Freeing reports success only for kModule.
        platform->onFreeModule = [](void* module) { return module == kModule; };
    }

    ScopedFakePlatform platform;
};

// Without ProgramLibrary the fake's load fails with code 126. The name is still kept, both for
// Name and for the log line.
TEST_F(DllTest, FailedLoadLogsOnceKeepsTheNameAndTheDestructorWritesNothing) {
    {
        Dll dll;
        EXPECT_FALSE(dll.Load("iphlpapi.dll"));
        EXPECT_FALSE(dll.IsLoaded());
        EXPECT_EQ(dll.Name(), "iphlpapi.dll");
        EXPECT_EQ(platform->DebugLines(),
                  Lines{"QRM:E:Dll::Load - Failed to load 'iphlpapi.dll', Err: '0x7E, The specified module could "
                        "not be found.'"});
        // The failing call's code survives the logging.
        EXPECT_EQ(platform->GetLastError(), 126u);
        // Clearing inside the scope leaves only what the destructor writes to be checked after it.
        platform->ClearRecords();
    }
    EXPECT_EQ(platform->DebugLines(), Lines{});
}

TEST_F(DllTest, LoadAndDestructionTraceTheSameName) {
    ProgramLibrary();
    {
        Dll dll;
        EXPECT_TRUE(dll.Load("iphlpapi.dll"));
        EXPECT_TRUE(dll.IsLoaded());
        EXPECT_EQ(dll.Name(), "iphlpapi.dll");
    }
    EXPECT_EQ(platform->DebugLines(),
              (Lines{"QRM:T:Dll::Load - Loaded 'iphlpapi.dll'", "QRM:T:Dll::Unload - Unloaded 'iphlpapi.dll'"}));
}

// A successful lookup must write no line at all.
TEST_F(DllTest, FoundEntryPointIsReturnedWithoutALine) {
    ProgramLibrary();
    Dll dll;
    dll.Load("iphlpapi.dll");
    platform->ClearRecords();
    EXPECT_EQ(dll.GetFunctionPtr("GetAdaptersInfo"), kEntryPoint);
    EXPECT_EQ(platform->DebugLines(), Lines{});
}

TEST_F(DllTest, MissingEntryPointIsNullWithOneErrorLine) {
    ProgramLibrary();
    Dll dll;
    dll.Load("iphlpapi.dll");
    platform->ClearRecords();
    EXPECT_EQ(dll.GetFunctionPtr("GetAdaptersAddresses"), nullptr);
    EXPECT_EQ(platform->DebugLines(),
              Lines{"QRM:E:Dll::GetFunctionPtr - failed to get Fn 'GetAdaptersAddresses' in dll 'iphlpapi.dll', err: "
                    "'0x7F, The specified procedure could not be found.'"});
    EXPECT_EQ(platform->GetLastError(), 127u);
}

// The failed Load kept the file name, so the lookup's error line names it and carries 0x7F.
TEST_F(DllTest, LookUpWithoutALibraryFailsAndNamesTheFailedFile) {
    Dll dll;
    dll.Load("iphlpapi.dll");
    platform->ClearRecords();
    EXPECT_EQ(dll.GetFunctionPtr("GetAdaptersInfo"), nullptr);
    EXPECT_EQ(platform->DebugLines(),
              Lines{"QRM:E:Dll::GetFunctionPtr - failed to get Fn 'GetAdaptersInfo' in dll 'iphlpapi.dll', err: "
                    "'0x7F, The specified procedure could not be found.'"});
}

// Whether the free succeeds or fails, Unload leaves no library and an empty name; only its result
// and its line differ. The clear at the end of each pass, with the check after the loop, shows the
// destructor then has nothing to free.
TEST_F(DllTest, UnloadEmptiesTheObjectWhateverItsOutcome) {
    struct Case {
        bool releases;
        Lines lines;
    } cases[] = {
        {true, {"QRM:T:Dll::Unload - Unloaded 'iphlpapi.dll'"}},
        {false, {"QRM:E:Dll::Unload - Failed to unload 'iphlpapi.dll', Err: '0x6, The handle is invalid.'"}},
    };
    platform->errorMessages[6] = "The handle is invalid.";
    for (const Case& c : cases) {
        // ProgramLibrary runs on each pass, so the failing case starts from the releasing handler
        // before replacing it.
        ProgramLibrary();
        if (!c.releases) {
            platform->onFreeModule = [this](void*) {
                platform->SetLastError(6);
                return false;
            };
        }
        Dll dll;
        ASSERT_TRUE(dll.Load("iphlpapi.dll"));
        platform->ClearRecords();
        EXPECT_EQ(dll.Unload(), c.releases);
        EXPECT_FALSE(dll.IsLoaded());
        EXPECT_EQ(dll.Name(), "");
        EXPECT_EQ(platform->DebugLines(), c.lines);
        // Nothing is left for the destructor to release.
        platform->ClearRecords();
    }
    EXPECT_EQ(platform->DebugLines(), Lines{});
}

// Loading again first unloads first.dll, so exactly one free, and its trace line, come between the
// two loads.
TEST_F(DllTest, SecondLoadReleasesTheFirstLibrary) {
    ProgramLibrary();
    int released = 0;
    platform->onFreeModule = [&released](void*) {
        ++released;
        return true;
    };
    Dll dll;
    dll.Load("first.dll");
    dll.Load("second.dll");
    EXPECT_EQ(released, 1);
    EXPECT_EQ(dll.Name(), "second.dll");
    EXPECT_EQ(platform->DebugLines(),
              (Lines{"QRM:T:Dll::Load - Loaded 'first.dll'", "QRM:T:Dll::Unload - Unloaded 'first.dll'",
                     "QRM:T:Dll::Load - Loaded 'second.dll'"}));
}

// A null name is kept as an empty name and logged as a failed load with code 0x7E.
TEST_F(DllTest, AbsentFileNameFailsLikeAMissingLibrary) {
    Dll dll;
    EXPECT_FALSE(dll.Load(nullptr));
    EXPECT_EQ(dll.Name(), "");
    EXPECT_EQ(platform->DebugLines(),
              Lines{"QRM:E:Dll::Load - Failed to load '', Err: '0x7E, The specified module could not be found.'"});
}

// The code is written as 0x and upper-case hex without padding. If the system text is non-empty, a
// comma and that text follow. The text is kept as given, trailing \r\n included, and reading it
// leaves the last error code unchanged.
TEST(GetLastErrorTextTest, FormatsCodeAndSystemTextAndKeepsTheCode) {
    struct Case {
        uint32_t code;
        std::optional<std::string> message;
        std::string text;
    } cases[] = {
        {0x7E, "The specified module could not be found.\r\n", "0x7E, The specified module could not be found.\r\n"},
        {0x1A2B, std::nullopt, "0x1A2B"},
        {0x1A2C, "", "0x1A2C"},  // an empty text is no text
        {0, std::nullopt, "0x0"},
        {0xFFFFFFFF, "x", "0xFFFFFFFF, x"},
    };
    ScopedFakePlatform platform;
    for (const Case& c : cases) {
        // Cleared for each case so a message set for an earlier code cannot be found.
        platform->errorMessages.clear();
        if (c.message) platform->errorMessages[c.code] = *c.message;
        platform->SetLastError(c.code);
        EXPECT_EQ(GetLastErrorText(), c.text);
        EXPECT_EQ(platform->GetLastError(), c.code);
    }
}

}  // namespace
