#include "cli/BatchOutput.h"
#include "cli/BatchRun.h"
#include "cli/Commands.h"
#include "cli/DeviceSeen.h"
#include "cli/ParseArguments.h"
#include "cli/Watch.h"
#include "platform/fake/FakePlatform.h"
#include "support/DeviceFrames.h"
#include "support/Log.h"
#include "unit/WorkerKit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using namespace TestFrames;

// A second maker's prefix, 0A:1B:2C, with device 7. The default prefix filter leaves it out, while
// --all or --prefix 0A1B let it through as 0a:1b:2c:00:00:07.
const Bytes kOtherMaker = {0x0A, 0x1B, 0x2C, 0x00, 0x00, 0x07};

// A DHCP discover: option 53 with value 1 marks the message type as discover, option 12 carries
// the host name, and 255 ends the options. With no source given it comes from kSource, which the
// tests find as 02C0A7000001.
Bytes DhcpDiscover(const std::string& hostName) {
    return Ethernet(0x0800, Udp(Bootp(Option(53, {1}) + Option(12, Text(hostName)) + Bytes{255})));
}
Bytes ArpProbe(const Bytes& source) { return Ethernet(0x0806, Arp({0, 0, 0, 0}, {192, 168, 1, 77}), source); }
// The device's answer to this host alone.
Bytes ArpReplyToThisHost() {
    Bytes frame = Ethernet(0x0806, Arp({192, 168, 1, 90}, {192, 168, 1, 20}, 2));
    // 0x02 in the first destination byte leaves the group bit clear, so the frame is addressed to
    // one station. The cases that send this frame show it is no sighting.
    frame[0] = 0x02;
    return frame;
}

// An output that several threads write to, read while they do.
class SharedOutput : public std::stringbuf {
public:
    // Takes the same lock as xsputn, so a reader on another thread never sees a write half done.
    std::string Text() {
        std::lock_guard<std::mutex> lock(mutex_);
        return str();
    }

protected:
    // Bulk writes from the job's threads are serialized here while the test's hook polls Text.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::stringbuf::xsputn(text, count);
    }

private:
    std::mutex mutex_;
};

// Waits, within a generous bound, for `condition`.
template <typename Condition>
bool Eventually(Condition condition) {
    // 500 tries 10 ms apart give about five seconds. Running out returns false instead of failing
    // the test, and each caller decides what that means.
    for (int tries = 0; tries < 500; ++tries) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class WatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Instance().Configure("QRM", 0, 0, nullptr, nullptr);
        platform->adapters = AdapterList{AdapterList::Status::Ok, {{{{"192.168.1.20", "255.255.255.0"}}}}};
        // Runs on the job's thread, so the record is kept under the mutex. Every listener it hands
        // out reads the shared frames feed.
        platform->onListenForFrames = [this](const std::string& interfaceName, const MacAddress& prefix,
                                             unsigned digits) {
            std::lock_guard<std::mutex> lock(mutex);
            listens.push_back(interfaceName + " " + prefix.ToText() + " " + std::to_string(digits));
            return FrameListenerResult{FrameListenerResult::Status::Ok, frames->MakeListener()};
        };
    }
    // Workers use the platform, so they are joined before the fixture's members are destroyed.
    void TearDown() override { workers.JoinAll(); }

    // Pushes `frames` once a listener is open.
    std::thread SendWhenListening(std::vector<Bytes> toSend) {
        // toSend is captured by value so the frames outlive the caller's temporary vector. If no
        // listener opens within the bound, the frames are pushed anyway and the test's own checks
        // fail.
        return std::thread([this, toSend] {
            Eventually([this] {
                std::lock_guard<std::mutex> lock(mutex);
                return !listens.empty();
            });
            for (const Bytes& frame : toSend) frames->Push(frame, "lab0");
        });
    }

    // Declaration order matters: services and workers take the platform, so the platform is built
    // first and destroyed last.
    ScopedFakePlatform platform;
    CliServices services{*platform};
    std::shared_ptr<FakeFrameFeed> frames = std::make_shared<FakeFrameFeed>();
    std::mutex mutex;
    std::vector<std::string> listens;  // "interface prefix digits"
    WorkerThreads workers{*platform};
};

TEST(WatchCommandLineTest, OptionsOfWatch) {
    struct Case {
        std::vector<const char*> arguments;
        bool valid;
        std::string interface;
        std::optional<std::string> prefix;
        bool all;
        unsigned duration;
    } cases[] = {
        {{"watch"}, true, "", std::nullopt, false, 0},
        {{"watch", "--interface", "lab0", "--duration", "30", "--json"}, true, "lab0", std::nullopt, false, 30},
        {{"watch", "--prefix", "0a:1b-2c"}, true, "", "0A1B2C", false, 0},
        {{"watch", "--all"}, true, "", std::nullopt, true, 0},
        {{"watch", "--all", "--prefix", "0A1B2C"}, false, "", std::nullopt, false, 0},
        {{"watch", "--prefix", "xyz"}, false, "", std::nullopt, false, 0},
        {{"watch", "--duration", "0"}, false, "", std::nullopt, false, 0},
        {{"watch", "--max-hosts", "10"}, false, "", std::nullopt, false, 0},
        {{"watch", "lab0"}, false, "", std::nullopt, false, 0},
    };
    // Each case either fails or parses to a watch command with these fields. "0a:1b-2c" shows the
    // prefix is kept as upper-case hex without separators. The invalid cases show that --all
    // excludes --prefix, a zero duration is refused, and neither another command's option nor a
    // bare word is taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(JoinArguments(c.arguments));
        ParsedCommandLine parsed = ParseArguments(c.arguments);
        ASSERT_EQ(parsed.commandLine.has_value(), c.valid) << parsed.error;
        if (!c.valid) continue;
        EXPECT_EQ(parsed.commandLine->command, CommandLine::Command::Watch);
        EXPECT_EQ(parsed.commandLine->interface, c.interface);
        EXPECT_EQ(parsed.commandLine->prefix, c.prefix);
        EXPECT_EQ(parsed.commandLine->all, c.all);
        EXPECT_EQ(parsed.commandLine->durationSeconds, c.duration);
    }
}

// Expects six bytes, the size of a MAC, which every frame address here has.
MacAddress MacOf(const Bytes& bytes) {
    MacAddress::Bytes mac{};
    std::copy(bytes.begin(), bytes.end(), mac.begin());
    return MacAddress(mac);
}

TEST(WatchTableTest, NewObservationsAreNewDevicesAndChangesOfWhatTheySay) {
    WatchTable table;
    const LocalTime first{12, 4, 31, 0, 6, 12};
    const LocalTime later{12, 4, 40, 0, 6, 12};
    const DeviceFrame discover = *ReadDeviceFrame(DhcpDiscover("cam-4"));
    const DeviceFrame probe = *ReadDeviceFrame(Ethernet(0x0806, Arp({0, 0, 0, 0}, {10, 213, 7, 50})));
    // Sender and target are the same, 10.213.7.50. This is an announcement, and unlike the probe
    // it gives the device its address.
    const DeviceFrame announcement = *ReadDeviceFrame(Ethernet(0x0806, Arp({10, 213, 7, 50}, {10, 213, 7, 50})));
    // Note returns the device only for a new observation: a new source, or a change in what the
    // source says. The identical second discover returns null but is still counted, as the five
    // frames below show.
    const WatchedDevice* noted = table.Note(discover, "lab0", first);
    ASSERT_NE(noted, nullptr);
    EXPECT_EQ(noted, table.Find(MacOf(kSource)));
    EXPECT_EQ(table.Note(discover, "lab0", later), nullptr);
    EXPECT_EQ(table.Note(*ReadDeviceFrame(DhcpDiscover("cam-5")), "lab0", later), noted);
    EXPECT_EQ(table.Note(probe, "lab0", later), noted);
    // A probe asks for the address: it is not the device's yet.
    EXPECT_FALSE(noted->address);
    EXPECT_EQ(table.Note(announcement, "lab0", later), noted);
    const WatchedDevice* other = table.Note(*ReadDeviceFrame(ArpProbe(kOtherMaker)), "lab0", later);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other, table.Find(MacOf(kOtherMaker)));

    // Devices come back in the order in which they first appeared.
    ASSERT_EQ(table.Devices(), (std::vector<const WatchedDevice*>{noted, other}));
    const WatchedDevice& device = *noted;
    // The five frames are two cam-4 discovers, the cam-5 discover, the probe and the announcement.
    EXPECT_EQ(device.frames, 5u);
    EXPECT_EQ(ClockText(device.firstSeen), "12:04:31");
    EXPECT_EQ(ClockText(device.lastSeen), "12:04:40");
    // The columns are MAC, serial, address, first and last seen, frame count, interface, and the
    // kind of the last observation.
    EXPECT_EQ(WatchRow(device),
              "02:c0:a7:00:00:01  02C0A7000001  10.213.7.50      12:04:31  12:04:40        5  lab0        "
              "ARP announcement");
}

// A probe from device number `n`, 0A:1B:2C followed by n.
DeviceFrame ProbeFromDevice(uint32_t n) {
    // n is written big-endian into the last three bytes, so n = 1 gives 0A1B2C000001, and values
    // up to 16777215 stay distinct.
    return *ReadDeviceFrame(ArpProbe({0x0A, 0x1B, 0x2C, static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                                      static_cast<uint8_t>(n)}));
}

// Full, the table forgets the device heard from least recently, which is not
// always the one it took in first; what it holds keeps the order in which
// the devices showed themselves.
TEST(WatchTableTest, AFullTableForgetsTheDeviceHeardFromLeastRecently) {
    WatchTable table(3);
    const LocalTime time{12, 0, 0, 0, 6, 12};
    // Trace with capacity 3: after 1, 2, 3, the second 1 makes device 1 the most recent. Device 4
    // then evicts device 2, the least recently heard, and not device 1, which came first.
    for (uint32_t n : {1, 2, 3, 1, 4}) table.Note(ProbeFromDevice(n), "lab0", time);
    EXPECT_EQ(table.Size(), 3u);
    EXPECT_EQ(table.Forgotten(), 1u);
    std::vector<std::string> held;
    for (const WatchedDevice* device : table.Devices()) held.push_back(SerialText(device->last.source));
    EXPECT_EQ(held, (std::vector<std::string>{"0A1B2C000001", "0A1B2C000003", "0A1B2C000004"}));
    EXPECT_EQ(table.Find(ProbeFromDevice(2).source), nullptr);
    // Device 1 kept its count when it was refreshed: two probes.
    EXPECT_EQ(table.Find(ProbeFromDevice(1).source)->frames, 2u);
    // Come back, a forgotten device is a new one.
    const WatchedDevice* back = table.Note(ProbeFromDevice(2), "lab0", time);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->frames, 1u);
    EXPECT_EQ(table.Find(ProbeFromDevice(3).source), nullptr);
}

// A flood of made-up MACs beside one device that keeps talking: the table
// stays at its capacity, every lookup finds what it holds, and the device
// that talks is never forgotten.
TEST(WatchTableTest, AFloodOfMadeUpMacsStaysWithinTheCapacity) {
    constexpr size_t kCapacity = 64;
    WatchTable table(kCapacity);
    const LocalTime time{12, 0, 0, 0, 6, 12};
    const DeviceFrame talker = *ReadDeviceFrame(DhcpDiscover("cam-4"));
    constexpr uint32_t kFlood = 50000;
    for (uint32_t n = 1; n <= kFlood; ++n) {
        table.Note(ProbeFromDevice(n), "lab0", time);
        // Every 16 notes the talker is refreshed, well within 64, so it is never the least
        // recently heard. Its repeated discover is no new observation but still counts as a frame.
        if (n % 16 == 0) table.Note(talker, "lab0", time);
        ASSERT_LE(table.Size(), kCapacity);
    }
    EXPECT_EQ(table.Size(), kCapacity);
    // 50000 flooders plus the talker make 50001 devices. With 64 held, 49937 are forgotten.
    EXPECT_EQ(table.Forgotten(), kFlood + 1 - kCapacity);
    ASSERT_NE(table.Find(talker.source), nullptr);
    // 50000 / 16 = 3125 frames; the talker's last note is at n = 50000.
    EXPECT_EQ(table.Find(talker.source)->frames, kFlood / 16);
    // The newest flooders are held and found, the older ones are gone.
    for (uint32_t n = kFlood - kCapacity + 2; n <= kFlood; ++n) ASSERT_NE(table.Find(ProbeFromDevice(n).source), nullptr) << n;
    // The table holds the talker and the 63 newest flooders, 49938 through 50000; flooder 49936 is
    // gone.
    EXPECT_EQ(table.Find(ProbeFromDevice(kFlood - kCapacity).source), nullptr);
    EXPECT_EQ(table.Devices().size(), kCapacity);
}

TEST_F(WatchTest, ListsTheMakersDevicesOneLineOrObjectPerObservation) {
    struct Case {
        const char* name;
        std::vector<const char*> options;
        std::string listen;
        std::vector<std::string> macs;
    } cases[] = {
        {"maker's prefix", {}, " 02-C0-A7-00-00-00 6", {"02:c0:a7:00:00:01"}},
        {"--all", {"--all"}, " 00-00-00-00-00-00 0", {"02:c0:a7:00:00:01", "0a:1b:2c:00:00:07"}},
        {"--prefix", {"--prefix", "0A1B", "--interface", "lab0"}, "lab0 0A-1B-00-00-00-00 4", {"0a:1b:2c:00:00:07"}},
    };
    // With no options, watch listens on the maker's six-digit prefix 02-C0-A7 and names no
    // interface. --all asks for zero digits, and --prefix 0A1B gives four digits on lab0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listens.clear();
        std::vector<const char*> arguments{"watch", "--duration", "1", "--json"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CommandLine line = *ParseArguments(arguments).commandLine;
        // The device's answer to this host alone is no announcement: not counted.
        std::thread sender = SendWhenListening({DhcpDiscover("cam-4"), DhcpDiscover("cam-4"), ArpReplyToThisHost(),
                                                ArpProbe(kOtherMaker), ArpProbe(kSource)});
        std::ostringstream out, err;
        EXPECT_EQ(AddrixCli::Watch(services, line, out, err, 0), 0);
        sender.join();
        EXPECT_EQ(listens, std::vector<std::string>{c.listen});
        EXPECT_EQ(err.str(), "");
        std::vector<std::string> macs;
        std::vector<nlohmann::json> objects;
        std::istringstream lines(out.str());
        // Each output line must parse as one JSON object by itself.
        for (std::string text; std::getline(lines, text);) objects.push_back(nlohmann::json::parse(text));
        for (const nlohmann::json& object : objects) {
            const std::string mac = object["mac"];
            // Runs of the same MAC are folded, then sort and unique leave each MAC once, whatever
            // order the sources interleave in.
            if (macs.empty() || macs.back() != mac) macs.push_back(mac);
        }
        std::sort(macs.begin(), macs.end());
        macs.erase(std::unique(macs.begin(), macs.end()), macs.end());
        EXPECT_EQ(macs, c.macs);
        // Only the cases that see kSource check its objects; the --prefix case stops here.
        if (c.macs.front() != "02:c0:a7:00:00:01") continue;
        // The repeated discover is no new observation; the probe after it is.
        ASSERT_GE(objects.size(), 2u);
        EXPECT_EQ(objects[0]["kind"], "DHCP request");
        EXPECT_EQ(objects[0]["host_name"], "cam-4");
        EXPECT_EQ(objects[0]["serial"], "02C0A7000001");
        EXPECT_EQ(objects[0]["interface"], "lab0");
        EXPECT_EQ(objects.back()["kind"], "ARP probe");
        EXPECT_EQ(objects.back()["target"], "192.168.1.77");
        // The three frames are the two discovers and the probe; the ARP reply to this host is not
        // counted.
        EXPECT_EQ(objects.back()["frames"], 3);
    }
}

TEST_F(WatchTest, OnATerminalTheTableIsRedrawnInPlaceWithRowsThatFit) {
    const CommandLine line = *ParseArguments({"watch", "--duration", "1"}).commandLine;
    // A 300-character host name makes the device row far wider than the 60 columns passed to
    // Watch, so the row has to be cut.
    std::thread sender = SendWhenListening({DhcpDiscover(std::string(300, 'h')), ArpProbe(kSource)});
    std::ostringstream out, err;
    EXPECT_EQ(AddrixCli::Watch(services, line, out, err, 60), 0);
    sender.join();
    // Each drawing goes back to the top of the last one and clears below it.
    const std::string text = out.str();
    // ESC[2F moves the cursor to the start of the line two up: the heading plus one device. The
    // first drawing has nothing above it to overwrite and must not start with this sequence; a
    // later drawing must contain it.
    EXPECT_EQ(text.rfind("\x1b[2F", 0), std::string::npos);
    EXPECT_NE(text.find("\x1b[2F"), std::string::npos);
    // The 4 skips the four characters of ESC[2F. The last drawing must end with ESC[J, three
    // characters, which clears whatever an earlier, longer drawing left below.
    std::string last = text.substr(text.rfind("\x1b[2F") + 4);
    ASSERT_EQ(last.substr(last.size() - 3), "\x1b[J");
    last.resize(last.size() - 3);
    std::istringstream rows(last);
    std::vector<std::string> drawn;
    for (std::string row; std::getline(rows, row);) {
        // Each row starts with ESC[2K, which clears the old line before the new text. After those
        // four characters, the row must fit in 59 characters for the width of 60.
        ASSERT_EQ(row.rfind("\x1b[2K", 0), 0u) << row;
        drawn.push_back(row.substr(4));
        EXPECT_LE(drawn.back().size(), 59u) << row;
    }
    ASSERT_EQ(drawn.size(), 2u);  // the heading and the device
    EXPECT_EQ(drawn[0].rfind("MAC ", 0), 0u);
    EXPECT_EQ(drawn[1].rfind("02:c0:a7:00:00:01  02C0A7000001  -", 0), 0u);
}

TEST_F(WatchTest, AFloodOfDevicesIsToldOnceThatTheTableForgets) {
    const CommandLine line = *ParseArguments({"watch", "--duration", "3", "--json", "--all"}).commandLine;
    std::vector<Bytes> flood;
    // kCapacity + 10 distinct sources, with n in the last two bytes, overflow the table by ten.
    for (uint32_t n = 0; n < WatchTable::kCapacity + 10; ++n)
        flood.push_back(ArpProbe({0x0A, 0x1B, 0x2C, 0x00, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)}));
    std::thread sender = SendWhenListening(flood);
    std::ostringstream out, err;
    EXPECT_EQ(AddrixCli::Watch(services, line, out, err, 0), 0);
    sender.join();
    // The overflow produces the warning exactly once, and Watch still exits 0.
    EXPECT_EQ(err.str(), "addrix-cli: more than 4096 devices seen; the table forgets those heard from least recently\n");
}

TEST_F(WatchTest, WithoutAListenerWatchEndsAtOnceSayingWhy) {
    struct Case {
        FrameListenerResult::Status status;
        int exit;
        std::string message;
    } cases[] = {
        {FrameListenerResult::Status::NotSupported, 1,
         "addrix-cli: watch is not offered on this system yet: it needs a packet driver\n"},
        {FrameListenerResult::Status::NoRights, 1, "addrix-cli: watching the network needs root or CAP_NET_RAW\n"},
        {FrameListenerResult::Status::NoInterface, 2, "addrix-cli: no interface eth9\n"},
    };
    for (const Case& c : cases) {
        // Captures c by reference, which holds because Watch returns within the same iteration.
        platform->onListenForFrames = [&c](const std::string&, const MacAddress&, unsigned) {
            return FrameListenerResult{c.status, nullptr};
        };
        const CommandLine line = *ParseArguments({"watch", "--interface", "eth9"}).commandLine;
        std::ostringstream out, err;
        // Missing support or missing rights exit 1; an unknown interface exits 2 and is named.
        // Nothing goes to out in any of these cases.
        EXPECT_EQ(AddrixCli::Watch(services, line, out, err, 0), c.exit);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), c.message);
    }
}

// Builds the set command directly, without the parser; the timeout is given in whole seconds.
CommandLine SetLine(unsigned timeoutSeconds, bool json) {
    CommandLine line;
    line.command = CommandLine::Command::Set;
    line.serialNumber = "02C0A7000001";
    line.address = "192.168.1.90";
    line.timeoutSeconds = timeoutSeconds;
    line.json = json;
    return line;
}

TEST_F(WatchTest, SetTellsThatTheDeviceWasSeenBeforeItsOutcome) {
    SharedOutput output;
    std::ostream out(&output);
    // The device asks for an address while the job checks that the address
    // is free, and takes it once that was told.
    platform->onEcho = [this, &output](const FakePlatform::EchoCall& call) {
        // Only echoes with a 408-byte payload take this path. For those, the device sends its
        // discover, and the hook blocks until device_seen has been written, so the sighting is
        // placed before the outcome.
        if (call.payloadSize != 408) return false;
        frames->Push(DhcpDiscover("cam-4"));
        return Eventually([&output] { return output.Text().find("device_seen") != std::string::npos; });
    };
    std::ostringstream err;
    EXPECT_EQ(AddrixCli::Set(services, SetLine(60, true), out, err), 0);
    EXPECT_EQ(err.str(), "");
    std::istringstream lines(output.Text());
    std::vector<nlohmann::json> objects;
    for (std::string text; std::getline(lines, text);) objects.push_back(nlohmann::json::parse(text));
    // Each stage comes as the job enters it: the wait for the device, which
    // the sighting follows, then the outcome.
    ASSERT_EQ(objects.size(), 3u) << output.Text();
    EXPECT_EQ(objects[0]["event"], "waiting_for_device");
    EXPECT_EQ(objects[1], nlohmann::json::parse(R"({"event":"device_seen","serial":"02C0A7000001",
        "kind":"DHCP request","details":"discover, host cam-4","time":"09:15:02"})"));
    EXPECT_EQ(objects[2]["outcome"], "assigned");
    // Set listens for its one device, using all 12 digits of the serial.
    EXPECT_EQ(listens, std::vector<std::string>{" 02-C0-A7-00-00-01 12"});
}

// After a time-out, what the network did comes last.
const std::string kSteadyNetwork = "The network was there throughout; the neighbour entry stayed in place.\n";

TEST_F(WatchTest, TimeOutSaysWhetherTheDeviceWasSeenAndWhatItLastSent) {
    const std::string timedOut = "Failed to assign IP address 192.168.1.90 to 02C0A7000001.\n";
    struct Case {
        const char* name;
        std::vector<Bytes> sent;
        bool json;
        std::string output;
    } cases[] = {
        {"not seen", {ArpReplyToThisHost()}, false,
         timedOut + "Device 02C0A7000001 not seen: no frame from it reached this host. Check the serial number, the "
                    "cable and the VLAN; a device may also stay silent until it has an address.\n" +
             kSteadyNetwork},
        {"seen", {DhcpDiscover("cam-4"), ArpProbe(kOtherMaker), ArpProbe(kSource)}, false,
         "device seen: DHCP request, 09:15:02\ndevice seen: ARP probe, 09:15:02\n" + timedOut +
             "Device 02C0A7000001 seen; it last sent: ARP probe, 09:15:02.\n" + kSteadyNetwork},
        {"not seen, JSON", {}, true,
         R"({"event":"waiting_for_device","serial":"02C0A7000001","address":"192.168.1.90","seconds":1.0})"
         "\n"
         R"({"serial":"02C0A7000001","address":"192.168.1.90","outcome":"timed_out","exit":4,"seconds":1.0})"
         "\n"
         R"({"event":"seen_summary","serial":"02C0A7000001","seen":false})"
         "\n"
         R"({"event":"network_summary","serial":"02C0A7000001","network_missing_seconds":0.0,"entry_restored":0})"
         "\n"},
    };
    // In "not seen" the only frame is the reply to this host, which is no sighting. In "seen" the
    // other maker's probe is never told, and the last line names kSource's probe.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listens.clear();
        std::thread sender = SendWhenListening(c.sent);
        SharedOutput output;
        std::ostream out(&output);
        std::ostringstream err;
        // SetLine(1, ...) gives a one-second time-out, and 4 is the time-out's exit status in
        // every case.
        EXPECT_EQ(AddrixCli::Set(services, SetLine(1, c.json), out, err), 4);
        sender.join();
        // Joining the workers ensures everything they write is in the output before the
        // comparison.
        workers.JoinAll();
        std::string text = output.Text();
        // The seconds are the job's own; only their presence counts here.
        for (size_t seconds = text.find("\"seconds\":"); seconds != std::string::npos;
             seconds = text.find("\"seconds\":", seconds + 1))
            text.replace(seconds + 10, text.find('}', seconds) - seconds - 10, "1.0");
        EXPECT_EQ(text, c.output);
    }
}

TEST_F(WatchTest, SetWithoutAListenerSaysOnceThatItCannotSeeTheDevice) {
    platform->onListenForFrames = [](const std::string&, const MacAddress&, unsigned) {
        return FrameListenerResult{FrameListenerResult::Status::NoRights, nullptr};
    };
    std::ostringstream out, err;
    EXPECT_EQ(AddrixCli::Set(services, SetLine(1, false), out, err), 4);
    EXPECT_EQ(out.str(), "Failed to assign IP address 192.168.1.90 to 02C0A7000001.\n" + kSteadyNetwork);
    // The missing listener is reported once on err, and the failure report on out carries no seen
    // line.
    EXPECT_EQ(err.str(), "cannot see the device: listening needs root or CAP_NET_RAW\n");
}

TEST_F(WatchTest, BatchRowsShowWhetherTheirDeviceWasSeen) {
    // Two devices that never answer; one of them asks for an address.
    auto row = [](unsigned line, const char* serial, const uint8_t (&address)[4]) {
        // Each row holds the list line number, a request with the echo window and a one-second
        // time-out, and an empty string.
        return DeviceListRow{line,
                             {*MacAddress::FromSerialNumber(serial), IPv4Address::FromBytes(address),
                              AssignmentRequest::kEchoWindowMs, std::chrono::seconds(1)},
                             ""};
    };
    // Only row 1's serial matches kSource, the discover's source, so only that device is seen.
    std::vector<DeviceListRow> rows{row(1, "02C0A7000001", {192, 168, 1, 50}), row(2, "02C0A7000002", {192, 168, 1, 51})};
    std::thread sender = SendWhenListening({DhcpDiscover("cam-4")});
    BatchRun run(rows, {2, true}, services.Job());
    std::ostringstream out;
    bool allStopped = false;
    std::unique_ptr<BatchProgress> progress = MakeProgress(ProgressStyle::Lines, out, [] { return 0; });
    const std::vector<DeviceState> devices = run.Run(*progress, allStopped);
    sender.join();
    workers.JoinAll();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].seen, "device seen: DHCP request, 09:15:02");
    EXPECT_EQ(devices[1].seen, "device not seen");
    // The sighting also reaches the progress lines as it happens, not only the final device state.
    EXPECT_NE(out.str().find("device seen: DHCP request, 09:15:02"), std::string::npos) << out.str();
}

}  // namespace
