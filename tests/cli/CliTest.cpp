#include "assign/AssignmentJob.h"
#include "net/AssignmentInput.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ParseArguments.h"
#include "net/NetUtil.h"
#include "platform/fake/FakePlatform.h"
#include "support/Log.h"
#include "unit/WorkerKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// The refusal texts the checks return, reused across the cases below.
const std::string kInvalidSerial = "Invalid serial number!";
const std::string kIncomplete = "Invalid IP address!";

std::string NotValid(const std::string& address) { return "The selected IP Address " + address + " is not valid."; }

// This message ends with a space. The stderr expected for set is this text followed by a newline.
std::string NotReachable(const std::string& address) {
    return "The adress " + address + " is not reachable from the local subnet. ";
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Level 3 logging for these tests. TearDown sets the configuration back, so later suites
        // do not inherit it.
        Log::Instance().Configure("QRM", 3, 0, nullptr, nullptr);
        // The lambda holds its own copy of the shared feed pointer, so the feed lives as long as
        // the hook. Each listen call gets a new listener on that feed.
        platform->adapters = AdapterList{AdapterList::Status::Ok, {{{{"192.168.1.20", "255.255.255.0"}}}}};
        // Frames can be watched, and none comes unless a test sends it.
        platform->onListenForFrames = [feed = frames](const std::string&, const MacAddress&, unsigned) {
            return FrameListenerResult{FrameListenerResult::Status::Ok, feed->MakeListener()};
        };
    }
    void TearDown() override {
        workers.JoinAll();
        Log::Instance().Configure("", 2, 0, nullptr, nullptr);
    }

    ScopedFakePlatform platform;
    CliServices services{*platform};
    // One feed for the whole test. A test can push frames into it, and every listener made above
    // will see them.
    std::shared_ptr<FakeFrameFeed> frames = std::make_shared<FakeFrameFeed>();
    // Declared after the platform: the job's worker ends before the fake does.
    WorkerThreads workers{*platform};
};

// Each case gives the typed serial and address, the expected refusal, and, when accepted, the
// normalized serial and address. Checks run in order: serial, then whether the address is
// complete, then whether it is valid, then whether it is reachable.
TEST_F(CliTest, InputIsCheckedAsTheDialogChecksItsFields) {
    struct Case {
        std::string serial;
        std::string address;
        std::string refusal;  // empty: accepted
        std::string checkedSerial;
        std::string checkedAddress;
    } cases[] = {
        {"02C0A7A1B2C3", "192.168.1.90", "", "02C0A7A1B2C3", "192.168.1.90"},
        // The serial-number field shows upper case only.
        {"02c0a7a1b2c3", "192.168.1.90", "", "02C0A7A1B2C3", "192.168.1.90"},
        // The address control reads its fields as decimal: 010 is ten, not eight.
        {"02C0A7A1B2C3", "192.168.001.010", "", "02C0A7A1B2C3", "192.168.1.10"},
        {"02C0A7", "192.168.1.90", kInvalidSerial, "", ""},
        {"02C0A7A1B2C3D", "192.168.1.90", kInvalidSerial, "", ""},
        {"ffffffffffff", "192.168.1.90", kInvalidSerial, "", ""},  // broadcast
        {"01005E000001", "192.168.1.90", kInvalidSerial, "", ""},  // multicast
        {"000000000000", "192.168.1.90", kInvalidSerial, "", ""},
        {"02:C0:A7:A1:B2:C3", "192.168.1.90", kInvalidSerial, "", ""},
        // The serial number is checked first.
        {"02C0A7A1B2CG", "nonsense", kInvalidSerial, "", ""},
        // Not four fields of digits, as with a blank field of the control.
        {"02C0A7A1B2C3", "192.168.1", kIncomplete, "", ""},
        {"02C0A7A1B2C3", "192.168..90", kIncomplete, "", ""},
        {"02C0A7A1B2C3", "192.168.1.90.", kIncomplete, "", ""},
        {"02C0A7A1B2C3", "192.168.1.90 ", kIncomplete, "", ""},
        {"02C0A7A1B2C3", "192.168.1.+9", kIncomplete, "", ""},
        {"02C0A7A1B2C3", "192.168.1.0090", kIncomplete, "", ""},
        {"02C0A7A1B2C3", "devicehost", kIncomplete, "", ""},
        {"02C0A7A1B2C3", "", kIncomplete, "", ""},
        // Complete, but not a valid address (with the text as the control gives it).
        {"02C0A7A1B2C3", "192.168.1.0", NotValid("192.168.1.0"), "", ""},
        {"02C0A7A1B2C3", "0.168.1.9", NotValid("0.168.1.9"), "", ""},
        {"02C0A7A1B2C3", "192.168.1.256", NotValid("192.168.1.256"), "", ""},
        {"02C0A7A1B2C3", "192.168.01.255", NotValid("192.168.1.255"), "", ""},
        // Valid, but on no adapter's subnet.
        {"02C0A7A1B2C3", "192.168.2.90", NotReachable("192.168.2.90"), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial + " " + c.address);
        AddrixCli::CheckedInput input = AddrixCli::CheckSetInput(c.serial, c.address);
        EXPECT_EQ(input.refusal.value_or(""), c.refusal);
        // The normalized fields count only when the input was accepted.
        if (c.refusal.empty()) {
            EXPECT_EQ(input.serialNumber, c.checkedSerial);
            EXPECT_EQ(input.address, c.checkedAddress);
        }
    }
}

// With the OS reported as the Win32 NT platform, version 4.0, the reachability check is skipped.
// An address off every subnet is then accepted.
TEST_F(CliTest, SubnetCheckIsSkippedOnTheOldestSystems) {
    platform->osVersion = OsVersion{kPlatformWin32NT, 4, 0};
    // The OS class is kept once computed, so it has to be reset for the changed version to take
    // effect.
    ResetOsVersionClassForTesting();
    EXPECT_FALSE(AddrixCli::CheckSetInput("02C0A7A1B2C3", "192.168.2.90").refusal);
    // Puts back a neutral OS and clears the cached class again, so later tests are not judged as
    // the oldest system.
    platform->osVersion = OsVersion{kPlatformOther, 0, 0};
    ResetOsVersionClassForTesting();
}

// Each case gives the arguments and whether they parse. For valid ones it also gives the command,
// timeout, --open flag and --quiet flag. An unset timeout stays 1200. Global flags may come before
// the command, and options may come before or after the positional arguments.
TEST(CommandLineTest, CommandsAndTheirArguments) {
    struct Case {
        std::vector<const char*> arguments;
        bool valid;
        CommandLine::Command command;
        unsigned timeout;
        bool open;
        bool quiet;
    } cases[] = {
        {{"set", "02C0A7A1B2C3", "10.0.0.5"}, true, CommandLine::Command::Set, 1200, false, false},
        {{"set", "02C0A7A1B2C3", "10.0.0.5", "--timeout", "30"}, true, CommandLine::Command::Set, 30, false, false},
        {{"--quiet", "set", "--timeout", "5", "02C0A7A1B2C3", "10.0.0.5"}, true, CommandLine::Command::Set, 5, false, true},
        {{"home", "10.0.0.5"}, true, CommandLine::Command::Home, 1200, false, false},
        {{"home", "10.0.0.5", "--open"}, true, CommandLine::Command::Home, 1200, true, false},
        {{"--help"}, true, CommandLine::Command::Help, 1200, false, false},
        {{"set", "home", "--help"}, true, CommandLine::Command::Help, 1200, false, false},
        {{"--version"}, true, CommandLine::Command::Version, 1200, false, false},
        {{"set", "02C0A7A1B2C3", "--version"}, true, CommandLine::Command::Version, 1200, false, false},
        {{"--version", "--help"}, true, CommandLine::Command::Help, 1200, false, false},
        {{}, false, {}, 0, false, false},
        {{"assign", "02C0A7A1B2C3", "10.0.0.5"}, false, {}, 0, false, false},
        {{"set", "02C0A7A1B2C3"}, false, {}, 0, false, false},
        {{"set", "02C0A7A1B2C3", "10.0.0.5", "extra"}, false, {}, 0, false, false},
        {{"set", "02C0A7A1B2C3", "10.0.0.5", "--timeout"}, false, {}, 0, false, false},
        {{"set", "02C0A7A1B2C3", "10.0.0.5", "--timeout", "0"}, false, {}, 0, false, false},
        {{"set", "02C0A7A1B2C3", "10.0.0.5", "--timeout", "-5"}, false, {}, 0, false, false},
        {{"set", "02C0A7A1B2C3", "10.0.0.5", "--timeout", "1m"}, false, {}, 0, false, false},
        {{"set", "02C0A7A1B2C3", "10.0.0.5", "--open"}, false, {}, 0, false, false},
        {{"home", "10.0.0.5", "--timeout", "3"}, false, {}, 0, false, false},
        {{"home", "10.0.0.5", "--loud"}, false, {}, 0, false, false},
        {{"clean"}, true, CommandLine::Command::Clean, 1200, false, false},
        {{"-q", "clean"}, true, CommandLine::Command::Clean, 1200, false, true},
        {{"clean", "10.0.0.5"}, false, {}, 0, false, false},
        {{"clean", "--open"}, false, {}, 0, false, false},
        {{"clean", "--timeout", "5"}, false, {}, 0, false, false},
    };
    // JoinArguments names the failing case in the trace.
    for (const Case& c : cases) {
        SCOPED_TRACE(JoinArguments(c.arguments));
        ParsedCommandLine parsed = ParseArguments(c.arguments);
        ASSERT_EQ(parsed.commandLine.has_value(), c.valid) << parsed.error;
        if (!c.valid) {
            EXPECT_FALSE(parsed.error.empty());
            continue;
        }
        EXPECT_EQ(parsed.commandLine->command, c.command);
        // Help wins even over malformed arguments or --version, so its other fields are not
        // checked.
        if (c.command == CommandLine::Command::Help) continue;
        EXPECT_EQ(parsed.commandLine->timeoutSeconds, c.timeout);
        EXPECT_EQ(parsed.commandLine->openBrowser, c.open);
        EXPECT_EQ(parsed.commandLine->quiet, c.quiet);
    }
}

// A set command with a 60-second timeout. That is far more than any case here needs, since the
// fake device answers or refuses at once.
CommandLine SetLine(const std::string& serial, const std::string& address) {
    CommandLine line;
    line.command = CommandLine::Command::Set;
    line.serialNumber = serial;
    line.address = address;
    line.timeoutSeconds = 60;
    return line;
}

// Each case gives the device's echo behaviour, the expected exit status, the message on stdout,
// and the ARP calls in order. The serial is typed in lower case, and both the message and the ARP
// entry show it in upper case.
TEST_F(CliTest, SetReportsEachOutcomeWithItsMessageAndStatus) {
    struct Case {
        std::string name;
        std::function<bool(const FakePlatform::EchoCall&)> device;
        int status;
        std::string message;
        std::vector<std::string> arpCalls;
    } cases[] = {
        {"answers at once", [](const FakePlatform::EchoCall&) { return true; }, 3,
         "The IP address 192.168.1.90 is already in use.\n\nClick the View Home Page button to access the device "
         "currently using this IP address, or enter a different IP address and try again.\n",
         {}},
        {"answers the 408-byte ping", [](const FakePlatform::EchoCall& call) { return call.payloadSize == 408; }, 0,
         "The IP address 192.168.1.90 was successfully assigned\nto 02C0A7A1B2C3.\n\nClick the View Home Page "
         "button to access the device's home page and to configure other network settings.\n",
         {"-s 192.168.1.90 02-C0-A7-A1-B2-C3", "-d 192.168.1.90"}},
    };
    // The cases share the fixture. Clearing the records gives each case its own ARP and echo
    // history.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform->ClearRecords();
        platform->onEcho = c.device;
        std::ostringstream out, err;
        // A device already in use returns 3 before any entry is added. A successful assignment
        // returns 0, after one add and one delete.
        EXPECT_EQ(AddrixCli::Set(services, SetLine("02c0a7a1b2c3", "192.168.1.90"), out, err), c.status);
        // Joined before the ARP calls are read, so the delete made by the job's worker is
        // recorded.
        workers.JoinAll();
        EXPECT_EQ(out.str(), c.message);
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(platform->ArpCalls(), c.arpCalls);
    }
}

// An output that notes whether `done` was already true at its first write.
class WatchedOutput : public std::stringbuf {
public:
    // Keeps a reference to the flag, so the flag must outlive this buffer.
    explicit WatchedOutput(const std::atomic<bool>& done) : done_(done) {}
    std::optional<bool> doneAtFirstWrite;

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        // Only the first write is sampled. Later writes leave the recorded value alone.
        if (!doneAtFirstWrite) doneAtFirstWrite = done_.load();
        return std::stringbuf::xsputn(text, count);
    }

private:
    const std::atomic<bool>& done_;
};

TEST_F(CliTest, SetTellsTheOutcomeOnlyAfterTheEntryIsRemoved) {
    // The job reports success before it removes its entry, and the removal
    // takes a while: a reader that goes away at the first line must find
    // the entry gone already.
    platform->onEcho = [](const FakePlatform::EchoCall& call) { return call.payloadSize == 408; };
    // Set only after the slow removal returns, so the flag tells whether the removal really
    // finished.
    std::atomic<bool> removed{false};
    platform->onRemoveNeighbour = [&removed](IPv4Address) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        removed = true;
        return true;
    };
    WatchedOutput watched(removed);
    std::ostream out(&watched);
    std::ostringstream err;
    EXPECT_EQ(AddrixCli::Set(services, SetLine("02C0A7A1B2C3", "192.168.1.90"), out, err), 0);
    // The first text reached the stream only after the removal was done. A reader that stops after
    // one line never finds a stale entry.
    EXPECT_EQ(watched.doneAtFirstWrite, std::optional<bool>(true));
}

// Each case prepares the fake differently. If another run holds the address, set returns 6 and
// never touches the table. If the entry cannot be added, set returns 1, and no delete is recorded
// because nothing was added.
TEST_F(CliTest, SetReportsAHeldAddressAndAnEntryThatCannotBeAdded) {
    struct Case {
        std::string name;
        std::function<void(FakePlatform&)> prepare;
        int status;
        std::string message;
        std::vector<std::string> arpCalls;
    } cases[] = {
        {"held by another run",
         [](FakePlatform& fake) { fake.addressesHeldElsewhere.insert(Platform::System().InetAddr("192.168.1.90")); },
         6,
         "The IP address 192.168.1.90 is being assigned by another run of TARVIK Addrix.\n\nWait until that run "
         "has finished, or enter a different IP address and try again.\n",
         {}},
        {"entry refused", [](FakePlatform& fake) { fake.onSetNeighbour = [](IPv4Address, const MacAddress&) { return false; }; },
         1,
         "The IP address 192.168.1.90 could not be bound to 02C0A7A1B2C3 in the host's neighbour (ARP) table, so "
         "the device cannot be reached.\n\nCheck that TARVIK Addrix has the rights to change the network "
         "configuration, and try again.\n",
         {"-s 192.168.1.90 02-C0-A7-A1-B2-C3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform->ClearRecords();
        c.prepare(*platform);
        std::ostringstream out, err;
        EXPECT_EQ(AddrixCli::Set(services, SetLine("02c0a7a1b2c3", "192.168.1.90"), out, err), c.status);
        workers.JoinAll();
        EXPECT_EQ(out.str(), c.message);
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(platform->ArpCalls(), c.arpCalls);
        // The held address is dropped at the end of each case, so it cannot leak into the next
        // case.
        platform->addressesHeldElsewhere.clear();
    }
}

TEST_F(CliTest, SetRefusesInputWithoutStartingAJob) {
    std::ostringstream out, err;
    // An address off the local subnet is refused with status 2, before any job is started.
    EXPECT_EQ(AddrixCli::Set(services, SetLine("02C0A7A1B2C3", "192.168.2.90"), out, err), 2);
    EXPECT_EQ(err.str(), NotReachable("192.168.2.90") + "\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(platform->EchoCalls().empty());
}

TEST_F(CliTest, SetWithoutNetworkRightsFailsBeforeAnyProbe) {
    platform->rights.canChangeNeighbours = false;
    std::ostringstream out, err;
    // Without the right to change neighbours, set returns 1 and names the capability it needs. No
    // echo is sent.
    EXPECT_EQ(AddrixCli::Set(services, SetLine("02C0A7A1B2C3", "192.168.1.90"), out, err), 1);
    EXPECT_NE(err.str().find("CAP_NET_ADMIN"), std::string::npos);
    EXPECT_TRUE(platform->EchoCalls().empty());
}

// Drives AssignmentJob directly, to check that interrupting it mid-wait still deletes the ARP
// entry it added.
TEST_F(CliTest, InterruptedAssignmentRemovesTheEntryItAdded) {
    // A device that never answers; each echo waits a little, as a real one would.
    platform->onEcho = [](const FakePlatform::EchoCall&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return false;
    };
    // The job is built with two default-constructed arguments and the services' job environment.
    AssignmentJob job({}, {}, services.Job());
    // Start runs on a worker. The loop below waits for it to reach its wait loop.
    job.Start(std::get<AssignmentRequest>(ReadAssignmentRequest("02C0A7A1B2C3", {192, 168, 1, 90})));
    // Interrupt once the job is in its loop, after the five test pings.
    for (int tries = 0; tries < 1000 && platform->EchoCalls().size() < 8; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Polls every 5 ms for up to about 5 seconds, until at least 8 echoes were sent. Having more
    // than the five test pings means the job is waiting for the device.
    ASSERT_GE(platform->EchoCalls().size(), 8u);
    EXPECT_EQ(job.Stage(), SetIPStage::WaitingForDevice);
    job.Interrupt();
    // An interrupted job yields no outcome, and Wait returns well before its 30-second deadline.
    EXPECT_EQ(job.Wait(std::chrono::steady_clock::now() + std::chrono::seconds(30)), std::nullopt);
    // Stop must succeed within the time the command-line tool itself allows.
    EXPECT_TRUE(job.Stop(AddrixCli::kStopWaitMs));
    // The entry added for the device was deleted once the job was interrupted.
    EXPECT_EQ(platform->ArpCalls(), (std::vector<std::string>{"-s 192.168.1.90 02-C0-A7-A1-B2-C3", "-d 192.168.1.90"}));
}

// Each case gives whether the device answers, whether --open is given, whether the browser opens,
// the exit status, the stdout, the number of pings and the URLs opened. Pings are plain 500 ms
// echoes with no payload. One answer ends the search, while a silent device gets 4 pings and
// status 5.
TEST_F(CliTest, HomeFindsTheDeviceOrReportsItsAbsence) {
    struct Case {
        std::string name;
        bool answers;
        bool open;
        bool browserOpens;
        int status;
        std::string out;
        size_t pings;
        std::vector<std::string> opened;
    } cases[] = {
        {"answering device", true, false, true, 0, "http://192.168.1.90\n", 1, {}},
        {"opened in the browser", true, true, true, 0, "http://192.168.1.90\n", 1, {"http://192.168.1.90"}},
        {"browser fails", true, true, false, 1, "http://192.168.1.90\n", 1, {"http://192.168.1.90"}},
        {"no device", false, true, true, 5, "There is no device with the IP address 192.168.1.90.\n", 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform->ClearRecords();
        // The lambda captures the case by reference. This is fine because the case lives for the
        // whole iteration.
        platform->onEcho = [&c](const FakePlatform::EchoCall&) { return c.answers; };
        // Resets the rights and their dropped flag, because the previous case may have dropped
        // them before opening the browser.
        platform->rights = NetworkRights{};
        platform->networkRightsDropped = false;
        bool droppedBeforeOpening = false;
        platform->onOpenUrl = [&](const std::string&) {
            droppedBeforeOpening = platform->networkRightsDropped;
            return c.browserOpens;
        };
        CommandLine line;
        line.command = CommandLine::Command::Home;
        // The leading zero is read as decimal, so the URL names 192.168.1.90.
        line.address = "192.168.1.090";
        line.openBrowser = c.open;
        std::ostringstream out, err;
        EXPECT_EQ(AddrixCli::Home(services, line, out, err), c.status);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(platform->EchoCalls().size(), c.pings);
        for (const FakePlatform::EchoCall& call : platform->EchoCalls()) {
            EXPECT_EQ(call.timeoutMs, 500u);
            EXPECT_EQ(call.payloadSize, 0u);
        }
        EXPECT_EQ(platform->OpenedUrls(), c.opened);
        // The browser gets none of the rights this program may hold.
        EXPECT_EQ(droppedBeforeOpening, !c.opened.empty());
        // Only a browser that fails to open writes to stderr. That case still prints the URL and
        // returns 1.
        EXPECT_EQ(err.str().empty(), c.browserOpens);
    }
}

// Each address no device can have is refused with status 2 before any ping. Refused addresses
// include the unspecified and limited-broadcast addresses, the subnet's broadcast, multicast, the
// reserved range, octets above 255, a leading zero octet and an incomplete address.
TEST_F(CliTest, HomeRefusesAnAddressNoDeviceCanHave) {
    struct Case {
        std::string typed;
        std::string refusal;
    } cases[] = {
        {"0.0.0.0", NotValid("0.0.0.0")},
        {"255.255.255.255", NotValid("255.255.255.255")},
        {"192.168.1.255", NotValid("192.168.1.255")},
        // Multicast groups and the reserved block above them.
        {"224.0.0.1", NotValid("224.0.0.1")},
        {"239.255.255.250", NotValid("239.255.255.250")},
        {"240.0.0.1", NotValid("240.0.0.1")},
        {"255.255.255.254", NotValid("255.255.255.254")},
        {"300.1.1.1", NotValid("300.1.1.1")},
        {"192.168.1.256", NotValid("192.168.1.256")},
        {"0.168.1.9", NotValid("0.168.1.9")},
        {"192.168.1", kIncomplete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        platform->ClearRecords();
        CommandLine line;
        line.command = CommandLine::Command::Home;
        line.address = c.typed;
        std::ostringstream out, err;
        EXPECT_EQ(AddrixCli::Home(services, line, out, err), 2);
        EXPECT_EQ(err.str(), c.refusal + "\n");
        EXPECT_EQ(out.str(), "");
        EXPECT_TRUE(platform->EchoCalls().empty());
    }
}

// The About box's line: "APP_NAME VERSION" with the application's macros
// and the file version as the About box formats it.
TEST_F(CliTest, VersionIsTheAboutBoxLine) {
    // Each case gives the file version, or none, and the expected line. The minor part is padded
    // to two digits, and the last two parts to three; these are minimum widths, so 1234 stays
    // whole. With no version, all four parts print as zero.
    struct Case {
        std::optional<FileVersion> version;
        std::string line;
    } cases[] = {
        {FileVersion{1, 0, 5, 0}, "TARVIK Addrix 1.00.005.000\n"},
        {FileVersion{2, 10, 1234, 7}, "TARVIK Addrix 2.10.1234.007\n"},
        {std::nullopt, "TARVIK Addrix 0.00.000.000\n"},
    };
    for (const Case& c : cases) {
        platform->fileVersion = c.version;
        std::ostringstream out;
        EXPECT_EQ(AddrixCli::Version(services.programs, out), 0);
        EXPECT_EQ(out.str(), c.line);
    }
}

// The tagged entry for 192.168.1.LAST, bound to 02C0A70000LAST.
OwnNeighbourEntry TaggedEntry(uint8_t last, const char* interfaceName = "eth0") {
    // The bytes are written in address order and copied whole into the integer. The integer
    // therefore holds the address in network order whatever the host's byte order.
    const uint8_t bytes[4] = {192, 168, 1, last};
    uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, bytes, sizeof networkOrder);
    char serial[16];
    // The decimal number is written straight into the serial as if it were hex digits. 51 gives
    // "02C0A7000051", so the MAC is 02-C0-A7-00-00-51. The callers pass two-digit values.
    std::snprintf(serial, sizeof serial, "02C0A70000%02u", static_cast<unsigned>(last));
    return {IPv4Address(networkOrder), *MacAddress::FromSerialNumber(serial), interfaceName};
}

TEST_F(CliTest, CleanRemovesTheEntriesNoLiveRunOwnsAndListsThem) {
    CommandLine line;
    line.command = CommandLine::Command::Clean;
    // .51 is orphaned; .52 belongs to a live run elsewhere; .53 is orphaned
    // but the kernel refuses to remove it; .54 is orphaned on two interfaces.
    platform->SetOwnNeighbours({TaggedEntry(51), TaggedEntry(52), TaggedEntry(53), TaggedEntry(54, "eth0"),
                                TaggedEntry(54, "eth1")});
    platform->addressesHeldElsewhere.insert(TaggedEntry(52).address.GetNetworkOrder());
    platform->onRemoveNeighbour = [](IPv4Address address) { return address != TaggedEntry(53).address; };
    std::ostringstream out, err;
    // One entry could not be removed, so clean returns 1 even though the others were removed.
    EXPECT_EQ(AddrixCli::Clean(services, line, out, err), 1);
    EXPECT_EQ(out.str(),
              "removed 192.168.1.51 lladdr 02-C0-A7-00-00-51 dev eth0\n"
              "removed 192.168.1.54 lladdr 02-C0-A7-00-00-54 dev eth0\n"
              "removed 192.168.1.54 lladdr 02-C0-A7-00-00-54 dev eth1\n");
    // Each removed entry gets a line on stdout and each failure a line on stderr. A failed removal
    // is still attempted, and it appears in the ARP calls below.
    EXPECT_EQ(err.str(), "addrix-cli: could not remove 192.168.1.53 lladdr 02-C0-A7-00-00-53 dev eth0\n");
    // The live run's entry was never touched; every lock taken was given back.
    EXPECT_EQ(platform->ArpCalls(), (std::vector<std::string>{"-d 192.168.1.51", "-d 192.168.1.53",
                                                              "-d 192.168.1.54", "-d 192.168.1.54"}));
    // Every address lock clean took, whether or not its removal succeeded, was released.
    EXPECT_TRUE(platform->LockedAddresses().empty());

    // Nothing left that it may remove: nothing to say, done.
    platform->ClearRecords();
    // Clears the refusing hook, so removal would succeed again if anything were attempted.
    platform->onRemoveNeighbour = nullptr;
    platform->SetOwnNeighbours({TaggedEntry(52)});
    std::ostringstream quietOut, quietErr;
    // The only entry belongs to a live run, so clean does nothing, says nothing and returns 0.
    EXPECT_EQ(AddrixCli::Clean(services, line, quietOut, quietErr), 0);
    EXPECT_EQ(quietOut.str() + quietErr.str(), "");
    EXPECT_TRUE(platform->ArpCalls().empty());
}

// A lock out of reach (not held: refused) cannot tell whether a run owns the
// entry, so the entry stays, and clean says why.
TEST_F(CliTest, CleanKeepsAnEntryWhoseLockItCannotTake) {
    platform->SetOwnNeighbours({TaggedEntry(51)});
    // Every lock attempt fails with a permission error. This differs from the lock being held by
    // another run.
    platform->lockError = FakePlatform::kPermissionError;
    CommandLine line;
    line.command = CommandLine::Command::Clean;
    std::ostringstream out, err;
    // Clean cannot tell whether a run owns the entry, so it keeps the entry, explains on stderr
    // and returns 1.
    EXPECT_EQ(AddrixCli::Clean(services, line, out, err), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str().rfind("addrix-cli: cannot take the lock of 192.168.1.51, so its entry stays: ", 0), 0u)
        << err.str();
    EXPECT_TRUE(platform->ArpCalls().empty());
}

// Clean checks only the right to change neighbours. The message must name CAP_NET_ADMIN alone,
// ending with a period right after it, and no ARP call is made.
TEST_F(CliTest, CleanWithoutTheRightToChangeNeighboursTouchesNothing) {
    platform->rights.canChangeNeighbours = false;
    platform->rights.canSendEcho = false;  // not needed: clean sends nothing
    platform->SetOwnNeighbours({TaggedEntry(51)});
    CommandLine line;
    line.command = CommandLine::Command::Clean;
    line.program = "addrix-cli";
    std::ostringstream out, err;
    EXPECT_EQ(AddrixCli::Clean(services, line, out, err), 1);
    EXPECT_NE(err.str().find("rights it needs: CAP_NET_ADMIN."), std::string::npos) << err.str();
    EXPECT_TRUE(platform->ArpCalls().empty());
}

// Where rights come with an elevated token (Windows), the commands that
// change the table say so and stop before they send anything; home needs none.
TEST_F(CliTest, WithoutElevationSetBatchAndCleanStopAtOnceAndSayWhy) {
    // Rights whose grant comes through elevation. With them, none of set, batch or clean may touch
    // the network.
    platform->rights = {true, false, NetworkRights::Grant::Elevation};
    const std::string devices = "02C0A7A1B2C3,192.168.1.90\n";
    // The three commands are built the same way as in their own tests, so one loop can run them
    // all.
    const std::function<int(std::ostream&, std::ostream&)> commands[] = {
        [this](std::ostream& out, std::ostream& err) {
            return AddrixCli::Set(services, SetLine("02C0A7A1B2C3", "192.168.1.90"), out, err);
        },
        [this, &devices](std::ostream& out, std::ostream& err) {
            CommandLine line;
            line.command = CommandLine::Command::Batch;
            line.listFile = "-";
            std::istringstream in(devices);
            return AddrixCli::Batch(services, line, in, out, err, false);
        },
        [this](std::ostream& out, std::ostream& err) {
            CommandLine line;
            line.command = CommandLine::Command::Clean;
            return AddrixCli::Clean(services, line, out, err);
        },
    };
    // Gives clean an entry it could remove, so stopping early is down to the missing elevation and
    // not to an empty table.
    platform->SetOwnNeighbours({TaggedEntry(51)});
    for (const auto& command : commands) {
        std::ostringstream out, err;
        // Each command stops with status 1 and gives the elevation advice. It never mentions Linux
        // capabilities and writes nothing to stdout.
        EXPECT_EQ(command(out, err), 1);
        EXPECT_NE(err.str().find("needs an administrator's rights"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("run it from an elevated prompt"), std::string::npos) << err.str();
        EXPECT_EQ(err.str().find("CAP_"), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
    }
    // Across all three commands, nothing reached the network: no echo, no ARP change and no ARP
    // probe.
    EXPECT_TRUE(platform->EchoCalls().empty());
    EXPECT_TRUE(platform->ArpCalls().empty());
    EXPECT_TRUE(platform->ArpProbes().empty());
}

}  // namespace
