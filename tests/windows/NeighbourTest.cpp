// The Windows layer's neighbour entries, journal, ARP probe and sweep over
// stand-ins of the IP helper calls: what Wine cannot show.
// The command line's headers come before the Windows headers, whose macro
// `interface` would rename one of their members.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
// clang-format off
#include "FakeIpHelper.h"
#include "RecordingPlatform.h"
// clang-format on
#include "net/NetworkRightsWarning.h"
#include "net/Zorvel.h"
#include "platform/windows/EntryJournal.h"
#include "platform/windows/WindowsApi.h"
#include "support/Format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const IPv4Address kDevice(htonl(0xC0A8005A));  // 192.168.0.90
const MacAddress kDeviceMac(MacAddress::Bytes{0x02, 0xC0, 0xA7, 0x3D, 0x4E, 0x5F});
// kOtherMac shares its last three bytes with kDeviceMac, so only a comparison of all six bytes
// tells them apart.
const MacAddress kOtherMac(MacAddress::Bytes{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F});

// A folder of its own under the temporary folder, removed with its files.
class TemporaryFolder {
public:
    // The name joins the temporary folder (which ends in a backslash), the process id and a
    // per-process count, so parallel test processes and successive folders get distinct names.
    // Only Put creates the folder.
    TemporaryFolder() {
        static int count = 0;
        char base[MAX_PATH] = {};
        ::GetTempPathA(sizeof base, base);
        path_ = FormatText("%saddrix-journal-%lu-%d", base, ::GetCurrentProcessId(), ++count);
    }
    // Deletes each file the wildcard finds, then the folder; the "." and ".." entries only make
    // DeleteFileA fail. The folder itself is removed only if nothing else remains in it.
    ~TemporaryFolder() {
        WIN32_FIND_DATAA found{};
        HANDLE search = ::FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do ::DeleteFileA((path_ + "\\" + found.cFileName).c_str());
            while (::FindNextFileA(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryA(path_.c_str());
    }
    const std::string& Path() const { return path_; }
    bool Holds(const std::string& name) const {
        return ::GetFileAttributesA((path_ + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // Creates the folder on first use; when it already exists CreateDirectoryA just fails. Binary
    // mode writes the bytes as given, with no line-ending translation.
    void Put(const std::string& name, const std::string& text) const {
        ::CreateDirectoryA(path_.c_str(), nullptr);
        std::ofstream(path_ + "\\" + name, std::ios::binary) << text;
    }

private:
    std::string path_;
};

// Wine reports every file as owned by the user who runs the program: here the
// journal's files count as made by Administrators, their kind read for real.
std::optional<FileFacts> AdministratorsOwnAll(HANDLE file, const std::string& path) {
    // Only the ownership flag is overridden; a file whose facts cannot be read stays nullopt and
    // is refused as it would be for real.
    std::optional<FileFacts> facts = ReadFileFacts(file, path);
    if (facts) facts->ownedBySystemOrAdministrators = true;
    return facts;
}

// The journal of a test folder, judged as above.
EntryJournal TestJournal(const std::string& folder) { return EntryJournal(folder, AdministratorsOwnAll); }

// A lock namespace of the test's own (Wine has no private namespaces).
std::optional<std::string> TestLockNamespace() {
    // The process id in the prefix keeps the address locks of concurrent test processes apart.
    return FormatText("Local\\addrix-test-%lu-", static_cast<unsigned long>(::GetCurrentProcessId()));
}

class FakedPlatform : public RecordingWindowsPlatform {
public:
    using RecordingWindowsPlatform::RecordingWindowsPlatform;
    // True by default so neighbour changes are allowed; tests set it false to see the refusals.
    bool elevated = true;
    bool IsElevated() override { return elevated; }
};

// The Windows layer over the stand-ins, with a journal of its own, installed
// with the start-up log configuration.
class WindowsNeighbours : public ::testing::Test {
protected:
    // Settings runs as the argument, so the fake is reset before the platform first uses it.
    // journal_ is declared before platform_, so its path already exists when Settings reads it.
    WindowsNeighbours() : platform_(Settings(FakeIpHelper::Calls())) { Install(); }
    // Restores the start-up log configuration and uninstalls the platform before platform_ is
    // destroyed, so later code never logs into a destroyed recorder.
    ~WindowsNeighbours() override {
        Log::Instance().Configure("", 2, 0, nullptr, nullptr);
        Platform::Install(nullptr);
    }

    // Resets the fake as a side effect, so each platform built through it clears all the fake's
    // earlier state. The ipHelper callback hands back its own copy of the calls.
    WindowsPlatformSettings Settings(IpHelperCalls calls, std::string arpProgram = {}) {
        FakeIpHelper::Reset();
        WindowsPlatformSettings settings;
        settings.arpProgram = std::move(arpProgram);
        settings.ipHelper = [calls] { return calls; };
        settings.journalFolder = journal_.Path();
        settings.journalFileFacts = AdministratorsOwnAll;
        settings.lockNamespace = TestLockNamespace;
        return settings;
    }
    void Install() {
        Platform::Install(&platform_);
        Log::Instance().Configure("QRM", 3, 0, nullptr, nullptr);
    }
    // Joins the recorded lines so a test can look for a substring whatever line holds it.
    std::string Log() const {
        std::string text;
        for (const std::string& line : platform_.DebugStrings()) text += line;
        return text;
    }
    std::string RecordName(IPv4Address address) const { return address.ToText() + ".entry"; }
    FakeIpHelper& Fake() { return FakeIpHelper::State(); }

    TemporaryFolder journal_;
    FakedPlatform platform_;
};

// The row handed to CreateIpNetEntry2 must be permanent, on the interface GetBestInterface gives
// (the fake's default 7), with the address and all six MAC bytes. The record keeps the MAC, the
// interface and this process's id. Removal takes out both the row and the record.
TEST_F(WindowsNeighbours, AnEntryIsRecordedAddedPermanentAndRemovedWithItsRecord) {
    ASSERT_TRUE(platform_.SetNeighbour(kDevice, kDeviceMac));
    ASSERT_EQ(Fake().created.size(), 1u);
    const MIB_IPNET_ROW2& row = Fake().created[0];
    EXPECT_EQ(row.State, NlnsPermanent);
    EXPECT_EQ(row.InterfaceIndex, 7u);  // the best route's
    EXPECT_EQ(row.Address.Ipv4.sin_addr.s_addr, kDevice.GetNetworkOrder());
    EXPECT_EQ(std::memcmp(row.PhysicalAddress, kDeviceMac.GetBytes().data(), 6), 0);

    const std::optional<JournalRecord> record = TestJournal(journal_.Path()).Find(kDevice);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->mac, kDeviceMac);
    EXPECT_EQ(record->interfaceIndex, 7u);
    EXPECT_EQ(record->processId, ::GetCurrentProcessId());
    EXPECT_THAT(platform_.ListOwnNeighbours(), ElementsAre(::testing::Field(&OwnNeighbourEntry::address, kDevice)));

    ASSERT_TRUE(platform_.RemoveNeighbour(kDevice));
    EXPECT_THAT(Fake().table, IsEmpty());
    EXPECT_FALSE(journal_.Holds(RecordName(kDevice)));
    EXPECT_THAT(platform_.ListOwnNeighbours(), IsEmpty());
}

// Each case resets the fake, because the fixture reset it only once. With createStatus set, the
// fake records the row and then refuses. Access denied is logged with the elevation hint; the
// others as hex codes (0x32 ERROR_NOT_SUPPORTED, 0x57 ERROR_INVALID_PARAMETER).
TEST_F(WindowsNeighbours, TheSystemsRefusalIsTheResultWithItsText) {
    struct Case {
        const char* name;
        DWORD status;
        const char* logged;
    };
    const Case cases[] = {
        {"access denied", ERROR_ACCESS_DENIED, "run it from an elevated prompt"},
        {"not supported", ERROR_NOT_SUPPORTED, "failed: 0x32"},
        {"invalid parameter", ERROR_INVALID_PARAMETER, "failed: 0x57"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeIpHelper::Reset();
        Fake().createStatus = c.status;
        EXPECT_FALSE(Zorvel::ArpAdd(kDevice, kDeviceMac));
        EXPECT_THAT(Log(), HasSubstr(c.logged));
        EXPECT_THAT(Log(), HasSubstr("QRM:E:Zorvel::ArpAdd - arp failed\n"));
        // Nothing was added, so nothing is recorded as ours.
        EXPECT_FALSE(journal_.Holds(RecordName(kDevice)));
    }
}

// A dynamic row for the same address and interface is replaced, leaving one static row with our
// MAC. A static row is someone else's when there is no record of ours, so setting fails and the
// row and the journal are left unchanged.
TEST_F(WindowsNeighbours, AnEntryAlreadyThereGivesWayOnlyWhenTheSystemMadeIt) {
    // The system's dynamic entry is replaced by ours.
    Fake().table.push_back(FakeIpHelper::Row(kDevice.GetNetworkOrder(), 7, kOtherMac.GetBytes(), FakeIpHelper::kDynamic));
    ASSERT_TRUE(platform_.SetNeighbour(kDevice, kDeviceMac));
    ASSERT_EQ(Fake().table.size(), 1u);
    EXPECT_EQ(Fake().table[0].dwType, FakeIpHelper::kStatic);
    EXPECT_EQ(std::memcmp(Fake().table[0].bPhysAddr, kDeviceMac.GetBytes().data(), 6), 0);
    ASSERT_TRUE(platform_.RemoveNeighbour(kDevice));

    // Someone's permanent entry stays, whichever MAC it binds, and the run fails.
    Fake().deleted.clear();
    // Both MACs are tried to show that the decision rests on the row being permanent, not on
    // whether it already binds the wanted MAC.
    for (const MacAddress& theirs : {kOtherMac, kDeviceMac}) {
        Fake().table = {FakeIpHelper::Row(kDevice.GetNetworkOrder(), 7, theirs.GetBytes(), FakeIpHelper::kStatic)};
        EXPECT_FALSE(platform_.SetNeighbour(kDevice, kDeviceMac));
        ASSERT_EQ(Fake().table.size(), 1u);
        EXPECT_EQ(std::memcmp(Fake().table[0].bPhysAddr, theirs.GetBytes().data(), 6), 0);
        EXPECT_FALSE(journal_.Holds(RecordName(kDevice)));
    }
    // And without a record of ours, removing leaves it alone.
    EXPECT_TRUE(platform_.RemoveNeighbour(kDevice));
    // Removal without a record still returns true, but DeleteIpNetEntry2 is never called.
    EXPECT_EQ(Fake().table.size(), 1u);
    EXPECT_THAT(Fake().deleted, IsEmpty());
}

// The record names kDeviceMac while the row now binds kOtherMac: removal deletes nothing from the
// table, returns true and drops the stale record.
TEST_F(WindowsNeighbours, AnEntryThatNoLongerBindsTheRecordedMacIsNotTouched) {
    ASSERT_TRUE(platform_.SetNeighbour(kDevice, kDeviceMac));
    // Replaced by someone else meanwhile.
    Fake().table[0] = FakeIpHelper::Row(kDevice.GetNetworkOrder(), 7, kOtherMac.GetBytes(), FakeIpHelper::kStatic);
    EXPECT_TRUE(platform_.RemoveNeighbour(kDevice));
    EXPECT_THAT(Fake().deleted, IsEmpty());
    EXPECT_EQ(Fake().table.size(), 1u);
    EXPECT_FALSE(journal_.Holds(RecordName(kDevice)));
}

// deleteStatus makes the fake refuse (0x5 is ERROR_ACCESS_DENIED); the record stays so that a
// later clean can try again.
TEST_F(WindowsNeighbours, AFailedRemovalKeepsTheRecordForALaterClean) {
    ASSERT_TRUE(platform_.SetNeighbour(kDevice, kDeviceMac));
    Fake().deleteStatus = ERROR_ACCESS_DENIED;
    EXPECT_FALSE(platform_.RemoveNeighbour(kDevice));
    EXPECT_THAT(Log(), HasSubstr("DeleteIpNetEntry2 for '192.168.0.90' on interface 7 failed: 0x5"));
    EXPECT_TRUE(journal_.Holds(RecordName(kDevice)));
}

// What a record of a run that died looks like: another process, long ago.
JournalRecord DeadRunsRecord(IPv4Address address, const MacAddress& mac) {
    // The process id 4242 and a fixed start time differ from this run, so the record reads as left
    // by a dead process unless an address lock says its run is alive.
    return {address, 7, mac, 4242, "2026-01-02T03:04:05Z"};
}

// Three records of a dead run. The orphan's row still binds the recorded MAC and is deleted. The
// live address is locked by this process, so its row and record stay. The replaced row binds
// kOtherMac, so it stays, but its record is dropped. The output lists both dropped records with
// their recorded MAC, although only the orphan's row left the table.
TEST_F(WindowsNeighbours, CleanRemovesOrphansListsThemAndKeepsLiveRuns) {
    const IPv4Address orphan(htonl(0x0AD50733));    // 10.213.7.51
    const IPv4Address live(htonl(0x0AD50734));      // 10.213.7.52
    const IPv4Address replaced(htonl(0x0AD50735));  // 10.213.7.53
    const EntryJournal journal = TestJournal(journal_.Path());
    for (IPv4Address address : {orphan, live, replaced}) {
        ASSERT_TRUE(journal.Write(DeadRunsRecord(address, kDeviceMac)));
        Fake().table.push_back(FakeIpHelper::Row(address.GetNetworkOrder(), 7,
                                                 (address == replaced ? kOtherMac : kDeviceMac).GetBytes(),
                                                 FakeIpHelper::kStatic));
    }
    // Holding the lock stands in for a running process that uses the address; the lock is kept
    // until the test ends.
    const std::unique_ptr<AddressLock> liveRun = platform_.LockAddress(live);
    ASSERT_NE(liveRun, nullptr);

    CommandLine line;
    line.command = CommandLine::Command::Clean;
    std::ostringstream out, err;
    EXPECT_EQ(AddrixCli::Clean(CliServices(platform_), line, out, err), 0);
    EXPECT_EQ(out.str(),
              "removed 10.213.7.51 lladdr 02-C0-A7-3D-4E-5F dev 7\n"
              "removed 10.213.7.53 lladdr 02-C0-A7-3D-4E-5F dev 7\n");
    EXPECT_EQ(err.str(), "");
    // The orphan's entry is gone; the live run's and the replaced one stay.
    ASSERT_EQ(Fake().table.size(), 2u);
    // Erasing keeps the order of the remaining rows, so live stays before replaced.
    EXPECT_EQ(Fake().table[0].dwAddr, live.GetNetworkOrder());
    EXPECT_EQ(Fake().table[1].dwAddr, replaced.GetNetworkOrder());
    EXPECT_FALSE(journal_.Holds(RecordName(orphan)));
    EXPECT_TRUE(journal_.Holds(RecordName(live)));
    EXPECT_FALSE(journal_.Holds(RecordName(replaced)));
}

// Beside one sound record, each planted file must be skipped: a foreign name, text cut short, text
// naming another address than its file name, damaged text, and a non-canonical name with a leading
// zero. Skipped files stay on disk.
TEST_F(WindowsNeighbours, DamagedAndForeignFilesAreSkippedNeverTrusted) {
    const EntryJournal journal = TestJournal(journal_.Path());
    ASSERT_TRUE(journal.Write(DeadRunsRecord(kDevice, kDeviceMac)));
    const std::string sound = EntryJournal::RecordText(DeadRunsRecord(IPv4Address(htonl(0x0A000005)), kDeviceMac));
    journal_.Put("notes.txt", "not ours\n");
    journal_.Put("10.0.0.5.entry", sound.substr(0, sound.size() / 2));                    // cut short
    journal_.Put("10.0.0.6.entry", sound);                                                // names another address
    journal_.Put("10.0.0.7.entry", "addrix neighbour entry 1\naddress=10.0.0.7\n\0\0\0");  // damaged
    journal_.Put("010.0.0.8.entry", sound);                                               // not a canonical name

    EXPECT_THAT(platform_.ListOwnNeighbours(), ElementsAre(::testing::Field(&OwnNeighbourEntry::address, kDevice)));
    for (const char* name : {"notes.txt", "10.0.0.5.entry", "10.0.0.6.entry", "10.0.0.7.entry", "010.0.0.8.entry"}) {
        EXPECT_THAT(Log(), HasSubstr(FormatText("Skipping '%s' in", name)));
        EXPECT_TRUE(journal_.Holds(name)) << name;
    }
    // Nothing it does not trust is removed, from the table or the folder.
    EXPECT_TRUE(platform_.RemoveNeighbour(IPv4Address(htonl(0x0A000006))));
    EXPECT_THAT(Fake().deleted, IsEmpty());
}

// A record written and parsed back gives the same text, and parsing it for another address fails.
// Each single change must be rejected: a leading zero, a negative interface, an all-ones MAC, a
// process id beyond 32 bits (above 4294967295), foreign characters in the start time, and CRLF
// line ends.
TEST_F(WindowsNeighbours, RecordsReadBackAsWritten) {
    const JournalRecord record = DeadRunsRecord(kDevice, kDeviceMac);
    const std::string text = EntryJournal::RecordText(record);
    const std::optional<JournalRecord> read = EntryJournal::ParseRecord(text, kDevice);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(EntryJournal::RecordText(*read), text);
    EXPECT_FALSE(EntryJournal::ParseRecord(text, IPv4Address(htonl(0x0A000006))).has_value());
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"interface=7", "interface=07"},
             {"interface=7", "interface=-7"},
             {"mac=02C0A73D4E5F", "mac=FFFFFFFFFFFF"},
             {"process=4242", "process=99999999999"},
             {"started=2026-01-02T03:04:05Z", "started=now; del *"},
             {"\n", "\r\n"}}) {
        SCOPED_TRACE(to);
        std::string changed = text;
        // If the searched text were absent, find would give npos and replace would throw
        // std::out_of_range, failing the case.
        changed.replace(changed.find(from), from.size(), to);
        EXPECT_FALSE(EntryJournal::ParseRecord(changed, kDevice).has_value());
    }
}

// Without CreateIpNetEntry2 the arp command does the work, and its exit
// status is the result: a batch file stands in for it, noting its arguments.
TEST_F(WindowsNeighbours, WithoutTheCallsTheArpCommandIsAwaited) {
    // entryInTable decides whether the test adds the row itself, since the batch file never
    // touches the fake table. The result needs both a zero exit code and the row seen afterwards.
    struct Case {
        const char* name;
        int exitCode;
        bool entryInTable;  // what the table shows afterwards
        bool result;
    };
    for (const Case& c : {Case{"succeeds", 0, true, true}, Case{"fails", 5, true, false},
                          Case{"ends without error but adds nothing, as Wine's", 0, false, false}}) {
        SCOPED_TRACE(c.name);
        TemporaryFolder tools;
        const std::string noted = tools.Path() + "\\arguments.txt";
        // %% in the format gives a literal %, so the batch writes all its arguments (%*) to
        // arguments.txt and then exits with the case's code.
        tools.Put("arp.bat", FormatText("@echo %%*>\"%s\"\r\n@exit %d\r\n", noted.c_str(), c.exitCode));
        // Calls(false) leaves CreateIpNetEntry2 and DeleteIpNetEntry2 null, which steers the
        // platform to the arp program; the quotes keep a temporary path with spaces whole.
        FakedPlatform platform(Settings(FakeIpHelper::Calls(false), "\"" + tools.Path() + "\\arp.bat\""));
        // This platform replaces the fixture's for one case; Install() at the end of the loop puts
        // the fixture's platform and log configuration back.
        Platform::Install(&platform);
        if (c.entryInTable)
            Fake().table.push_back(
                FakeIpHelper::Row(kDevice.GetNetworkOrder(), 7, kDeviceMac.GetBytes(), FakeIpHelper::kStatic));

        EXPECT_EQ(platform.SetNeighbour(kDevice, kDeviceMac), c.result);
        // Awaited: the command has finished by the time the call returns.
        std::ifstream arguments(noted);
        std::string text;
        std::getline(arguments, text);
        EXPECT_EQ(text, "-s 192.168.0.90 02-C0-A7-3D-4E-5F");
        // A record exists only when the whole set succeeded.
        EXPECT_EQ(journal_.Holds(RecordName(kDevice)), c.result);
        if (!c.entryInTable) {
            // In the case like Wine's, the last line says why a zero exit code still failed.
            EXPECT_THAT(platform.DebugStrings().back(), HasSubstr("the table has no entry"));
        }
        if (c.result) {
            ASSERT_TRUE(platform.RemoveNeighbour(kDevice));
            std::ifstream again(noted);
            std::getline(again, text);
            // Removal runs the same batch, which overwrites the noted arguments with the delete
            // form.
            EXPECT_EQ(text, "-d 192.168.0.90");
            EXPECT_FALSE(journal_.Holds(RecordName(kDevice)));
        }
        // CreateIpNetEntry2 is never called on this path.
        EXPECT_THAT(Fake().created, IsEmpty());
        Install();
    }
}

TEST_F(WindowsNeighbours, LogAnArpThatCannotBeStarted) {
    // A program that does not exist, where the calls are missing.
    const std::string missing = FormatText("addrix-missing-arp-%lu", ::GetCurrentProcessId());
    // A program name that cannot exist, made unique by the process id, with the entry calls
    // missing so that the command path is taken.
    FakedPlatform platform(Settings(FakeIpHelper::Calls(false), missing));
    Platform::Install(&platform);
    EXPECT_FALSE(Zorvel::ArpAdd(kDevice, kDeviceMac));
    // An entry of ours that the command cannot remove.
    ASSERT_TRUE(TestJournal(journal_.Path()).Write(DeadRunsRecord(kDevice, kDeviceMac)));
    // With a record of ours and a matching row, ArpDel reaches the command, which cannot start, so
    // the removal fails.
    Fake().table.push_back(FakeIpHelper::Row(kDevice.GetNetworkOrder(), 7, kDeviceMac.GetBytes(), FakeIpHelper::kStatic));
    Zorvel::ArpDel(kDevice);
    const auto lines = platform.DebugStrings();
    // Each expected line must appear whole, in any position among the recorded lines.
    const auto logged = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    for (const std::string& line : {
             std::string("QRM:D:Zorvel::ArpAdd - Arp add ip: '192.168.0.90' for eth '02-C0-A7-3D-4E-5F'.\n"),
             "QRM:E:WindowsPlatform::RunArp - Cannot start '" + missing +
                 " -s 192.168.0.90 02-C0-A7-3D-4E-5F': 0x2, File not found.\n",
             std::string("QRM:E:Zorvel::ArpAdd - arp failed\n"),
             std::string("QRM:D:Zorvel::ArpDel - Arp delete ip: '192.168.0.90' \n"),
             std::string("QRM:E:Zorvel::ArpDel - Zorvel::ArpDel - arp failed\n"),
         })
        EXPECT_TRUE(logged(line)) << line;
    // The record stays for a later clean.
    EXPECT_TRUE(journal_.Holds(RecordName(kDevice)));
    Install();
}

// A standard user plants a record naming the gateway and its MAC: the
// elevated program must not delete the gateway's static entry on its word.
TEST_F(WindowsNeighbours, ARecordOrFolderNotOwnedByAdministratorsOrRedirectedIsNeverBelieved) {
    const IPv4Address gateway(htonl(0xC0A80001));  // 192.168.0.1
    struct Case {
        const char* name;
        bool folderPlanted;  // the folder rather than the record
        std::optional<FileFacts> facts;
    };
    const Case cases[] = {
        {"record owned by a user", false, FileFacts{false, false}},
        {"record that is a link", false, FileFacts{true, true}},
        {"record whose owner cannot be read", false, std::nullopt},
        {"folder owned by a user", true, FileFacts{false, false}},
        {"folder that is a junction", true, FileFacts{true, true}},
    };
    // Each case writes a genuine record naming the gateway and kOtherMac into a fresh folder, then
    // makes only the planted path (record or folder) untrusted. The gateway's static row binds the
    // same MAC, so only the refusal keeps the row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        ASSERT_TRUE(TestJournal(folder.Path()).Write(DeadRunsRecord(gateway, kOtherMac)));
        const std::string planted = c.folderPlanted ? folder.Path() : folder.Path() + "\\" + RecordName(gateway);
        WindowsPlatformSettings settings = Settings(FakeIpHelper::Calls());
        settings.journalFolder = folder.Path();
        // Captures the case and the path by reference; both outlive the platform, which is
        // destroyed at the end of the iteration.
        settings.journalFileFacts = [&](HANDLE file, const std::string& path) {
            return path == planted ? c.facts : AdministratorsOwnAll(file, path);
        };
        FakedPlatform platform(settings);
        Platform::Install(&platform);
        Fake().table.push_back(
            FakeIpHelper::Row(gateway.GetNetworkOrder(), 7, kOtherMac.GetBytes(), FakeIpHelper::kStatic));

        // set's removal of an orphan, and clean.
        EXPECT_TRUE(platform.RemoveNeighbour(gateway));
        // A refused record is not listed as ours.
        EXPECT_THAT(platform.ListOwnNeighbours(), IsEmpty());
        CommandLine line;
        line.command = CommandLine::Command::Clean;
        std::ostringstream out, err;
        EXPECT_EQ(AddrixCli::Clean(CliServices(platform), line, out, err), 0);
        EXPECT_EQ(out.str(), "");
        ASSERT_EQ(Fake().table.size(), 1u);
        EXPECT_TRUE(folder.Holds(RecordName(gateway)));
        std::string log;
        for (const std::string& text : platform.DebugStrings()) log += text;
        // The log names the refused path, in the folder's or the record's wording.
        EXPECT_THAT(log, HasSubstr((c.folderPlanted ? "EntryJournal - refusing the folder '" : "EntryJournal - refusing '") +
                                   planted + "'"))
            << log;
        // A refused folder takes no new record either.
        if (c.folderPlanted) {
            // The refused folder also makes a new SetNeighbour fail, with no record written.
            EXPECT_FALSE(platform.SetNeighbour(kDevice, kDeviceMac));
        }
        Install();
    }
}

// No facts override here: the real ownership read decides, so Write is refused, Find finds nothing
// and no record file appears. The folder is removed afterwards in case it was created.
TEST(WindowsJournal, UnderWineEveryFileIsTheUsersAndTheJournalIsRefused) {
    // Wine makes up a file's owner from its Unix owner: the user running the
    // test. On Windows, a test run without elevation owns its folder too.
    ScopedRecordingPlatform platform;
    char base[MAX_PATH] = {};
    ::GetTempPathA(sizeof base, base);
    const std::string folder = FormatText("%saddrix-untrusted-%lu", base, ::GetCurrentProcessId());
    const EntryJournal journal(folder);
    EXPECT_FALSE(journal.Write(DeadRunsRecord(kDevice, kDeviceMac)));
    EXPECT_FALSE(journal.Find(kDevice).has_value());
    EXPECT_EQ(::GetFileAttributesA((folder + "\\" + kDevice.ToText() + ".entry").c_str()), INVALID_FILE_ATTRIBUTES);
    std::string log;
    for (const std::string& text : platform->DebugStrings()) log += text;
    EXPECT_THAT(log, HasSubstr("it is owned by neither SYSTEM nor Administrators; the journal is not used"));
    ::RemoveDirectoryA(folder.c_str());
}

// DefaultFolder must ignore the ProgramData variable: a planted value leaves the result unchanged.
// Afterwards the saved value is restored, or the variable is deleted (null) when it was not set,
// i.e. length 0.
TEST(WindowsJournal, LivesInTheProgramDataFolderTheShellNamesWhateverTheEnvironmentSays) {
    char saved[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableA("ProgramData", saved, sizeof saved);
    const std::string expected = EntryJournal::DefaultFolder();
    EXPECT_THAT(expected, ::testing::EndsWith("\\Addrix\\entries"));
    ::SetEnvironmentVariableA("ProgramData", "C:\\users\\public\\planted");
    EXPECT_EQ(EntryJournal::DefaultFolder(), expected);
    ::SetEnvironmentVariableA("ProgramData", length > 0 ? saved : nullptr);
}

// Elevated, the URL goes only through the desktop shell, and a failing shell means nothing opens,
// with no fallback to opening it directly; not elevated, it is opened directly. The log mentions
// the elevated rights only when nothing opened.
TEST_F(WindowsNeighbours, TheBrowserNeverGetsTheElevatedRights) {
    struct Case {
        const char* name;
        bool elevated;
        bool shellOpens;
        bool opened;
        const char* openedBy;
    };
    const Case cases[] = {
        {"elevated, through the desktop's shell", true, true, true, "shell"},
        {"elevated, and no shell to ask", true, false, false, "shell"},
        {"not elevated, directly", false, false, true, "direct"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        WindowsPlatformSettings settings = Settings(FakeIpHelper::Calls());
        settings.openUrlAsDesktopUser = [&](const std::string& url) {
            calls.push_back("shell " + url);
            return c.shellOpens;
        };
        settings.openUrlDirectly = [&](const std::string& url) {
            calls.push_back("direct " + url);
            return true;
        };
        FakedPlatform platform(settings);
        platform.elevated = c.elevated;
        Platform::Install(&platform);
        EXPECT_EQ(platform.OpenUrl("http://192.168.0.90/"), c.opened);
        // A single element shows that exactly one opener was asked.
        EXPECT_THAT(calls, ElementsAre(std::string(c.openedBy) + " http://192.168.0.90/"));
        std::string log;
        for (const std::string& text : platform.DebugStrings()) log += text;
        EXPECT_EQ(log.find("is not opened with this program's elevated ones") != std::string::npos, !c.opened);
        Install();
    }
}

// A missing or refusing SendARP gives NotSent; a sent probe that nobody answers is Done with no
// answers.
TEST_F(WindowsNeighbours, AProbeThatCouldNotBeSentSaysSo) {
    struct Case {
        const char* name;
        bool withSendArp;
        DWORD refusal;
        ArpProbeResult::Status status;
    };
    const Case cases[] = {
        {"missing", false, NO_ERROR, ArpProbeResult::Status::NotSent},
        {"not supported", true, ERROR_NOT_SUPPORTED, ArpProbeResult::Status::NotSent},
        {"access denied", true, ERROR_ACCESS_DENIED, ArpProbeResult::Status::NotSent},
        {"unanswered", true, NO_ERROR, ArpProbeResult::Status::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IpHelperCalls calls = FakeIpHelper::Calls();
        if (!c.withSendArp) calls.sendArp = nullptr;
        FakedPlatform platform(Settings(calls));
        // Set after Settings, because building the platform resets the fake and would clear the
        // refusal.
        Fake().sendArpRefusal = c.refusal;
        const std::unique_ptr<CancelEvent> cancel = platform.CreateCancelEvent();
        const ArpProbeResult result = platform.ProbeArp(kDevice, cancel.get());
        EXPECT_EQ(result.status, c.status);
        EXPECT_THAT(result.answers, IsEmpty());
    }
    // An answer is heard, with its MAC.
    FakeIpHelper::Reset();
    // Hosts are keyed by the network-order address; the answer is kOtherMac.
    Fake().hosts[kDevice.GetNetworkOrder()] = kOtherMac.GetBytes();
    const std::unique_ptr<CancelEvent> cancel = platform_.CreateCancelEvent();
    const ArpProbeResult heard = platform_.ProbeArp(kDevice, cancel.get());
    EXPECT_EQ(heard.status, ArpProbeResult::Status::Done);
    EXPECT_THAT(heard.answers, ElementsAre(kOtherMac));
}

TEST_F(WindowsNeighbours, ACancelEndsTheProbesWaitAtOnce) {
    // Both events are manual-reset: release keeps the fake SendARP blocked until set, and finished
    // shows when the blocked call has answered.
    HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE finished = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        // Set under the fake's mutex, because SendArp reads release under it on the probe's
        // thread.
        std::lock_guard<std::mutex> lock(Fake().mutex);
        Fake().release = release;
        Fake().finished = finished;
    }
    const std::unique_ptr<CancelEvent> cancel = platform_.CreateCancelEvent();
    // Waits until SendArp has recorded its target, which it does before blocking, so the cancel
    // arrives during the wait and not before the request is sent.
    std::thread firing([&] {
        // Once the slow SendARP is under way.
        while (true) {
            {
                std::lock_guard<std::mutex> lock(Fake().mutex);
                if (!Fake().arpTargets.empty()) break;
            }
            ::Sleep(1);
        }
        cancel->Fire();
    });
    const ArpProbeResult result = platform_.ProbeArp(kDevice, cancel.get());
    firing.join();
    EXPECT_EQ(result.status, ArpProbeResult::Status::Cancelled);
    // The probe returned while SendARP still waited for its answer...
    EXPECT_EQ(::WaitForSingleObject(finished, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // ...and the call, left with what it owns, ends by itself.
    ::SetEvent(release);
    // Once released, the call left behind finishes by itself and sets finished within the 60 s
    // bound.
    EXPECT_EQ(::WaitForSingleObject(finished, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    ::Sleep(10);  // the helper thread's last steps after it answered
    ::CloseHandle(release);
    ::CloseHandle(finished);
}

TEST_F(WindowsNeighbours, ASweepAsksEachTargetOnceAtTheBoundedPace) {
    std::vector<uint32_t> targets;
    for (uint32_t host = 1; host <= 60; ++host) targets.push_back(htonl(0x0A000000 | host));
    Fake().hosts[htonl(0x0A000005)] = kDeviceMac.GetBytes();
    Fake().hosts[htonl(0x0A00002A)] = kOtherMac.GetBytes();
    Fake().hosts[htonl(0x0B000001)] = kOtherMac.GetBytes();  // not asked: not a target
    constexpr unsigned kPerSecond = 500;
    const auto answers = platform_.SweepArp("7", htonl(0x0A0000FE), targets, kPerSecond, 1000);
    ASSERT_TRUE(answers.has_value());
    std::vector<std::pair<uint32_t, MacAddress::Bytes>> heard;
    for (const ArpSweepAnswer& answer : *answers) heard.emplace_back(answer.address, answer.mac);
    std::sort(heard.begin(), heard.end());
    EXPECT_THAT(heard, ElementsAre(std::make_pair(htonl(0x0A000005), kDeviceMac.GetBytes()),
                                   std::make_pair(htonl(0x0A00002A), kOtherMac.GetBytes())));
    // Sorted, the asked list must equal the targets, so each one was asked exactly once, in any
    // order.
    std::vector<IPAddr> asked = Fake().arpTargets;
    std::sort(asked.begin(), asked.end());
    std::vector<IPAddr> expected(targets.begin(), targets.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asked, expected);
    // The n-th request went out no earlier than n-1 slots of the pace after
    // the sweep began (a slow machine only spreads them further).
    for (const auto& [at, count] : Fake().arpCalls)
        EXPECT_GE(at.count(), static_cast<long long>((count - 1) * 1000000 / kPerSecond)) << count;
}

// A refusing SendARP fails the whole sweep, logged with the interface and 0x32
// (ERROR_NOT_SUPPORTED).
TEST_F(WindowsNeighbours, ASweepWhereSendArpRefusesIsNoSweep) {
    Fake().sendArpRefusal = ERROR_NOT_SUPPORTED;
    EXPECT_FALSE(platform_.SweepArp("7", htonl(0x0A0000FE), {htonl(0x0A000001), htonl(0x0A000002)}, 500, 1000));
    EXPECT_THAT(Log(), HasSubstr("SendARP on '7' refused to send: 0x32"));
    IpHelperCalls calls = FakeIpHelper::Calls();
    calls.sendArp = nullptr;
    // Building this platform resets the fake and clears the refusal, so here the failure comes
    // only from the missing SendARP.
    FakedPlatform without(Settings(calls));
    EXPECT_FALSE(without.SweepArp("7", htonl(0x0A0000FE), {htonl(0x0A000001)}, 500, 1000));
}

// Without elevation echo requests are still allowed but neighbour changes are not; the warning
// speaks of Windows rights and names no Linux capability, and with false as its second argument it
// is empty.
TEST_F(WindowsNeighbours, WithoutElevationTheTableIsOutOfReachAndTheTextSaysWhy) {
    platform_.elevated = false;
    const NetworkRights rights = platform_.GetNetworkRights();
    EXPECT_TRUE(rights.canSendEcho);
    EXPECT_FALSE(rights.canChangeNeighbours);
    const std::string warning = NetworkRightsWarning(rights, true, "addrix-cli");
    EXPECT_THAT(warning, HasSubstr("an administrator's rights"));
    EXPECT_THAT(warning, HasSubstr("run it from an elevated prompt"));
    EXPECT_THAT(warning, ::testing::Not(HasSubstr("CAP_")));
    // home and scan need no elevation.
    EXPECT_EQ(NetworkRightsWarning(rights, false, "addrix-cli"), "");

    // set, batch and clean stop before they send or change anything.
    CommandLine line;
    line.program = "addrix-cli";
    line.serialNumber = "02C0A73D4E5F";
    line.address = "127.0.0.90";
    std::ostringstream out, err;
    line.command = CommandLine::Command::Clean;
    // Clean stops with kExitToolFailure before any change or request: no row is created and no ARP
    // target is asked.
    EXPECT_EQ(AddrixCli::Clean(CliServices(platform_), line, out, err), kExitToolFailure);
    EXPECT_THAT(err.str(), HasSubstr("run it from an elevated prompt"));
    EXPECT_THAT(Fake().created, IsEmpty());
    EXPECT_THAT(Fake().arpTargets, IsEmpty());
}

// The usage text must name Windows rights and ways of stopping, and none of the Linux terms.
TEST(WindowsHelp, SpeaksOfWindowsRightsAndWaysOfStopping) {
    const std::string help = UsageText();
    for (const char* text : {"elevated prompt", "Ctrl-C", "Ctrl-Break", "closing the console", "%ProgramData%"})
        EXPECT_THAT(help, HasSubstr(text));
    for (const char* text : {"CAP_", "ip neigh", "SIGHUP", "root"}) EXPECT_THAT(help, ::testing::Not(HasSubstr(text)));
}

}  // namespace
