#include "cli/BatchOutput.h"
#include "cli/BatchRun.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "net/AssignmentInput.h"
#include "cli/ParseArguments.h"
#include "cli/DeviceList.h"
#include "cli/JsonOutput.h"
#include "cli/Scan.h"
#include "net/NetUtil.h"
#include "platform/fake/FakePlatform.h"
#include "support/Log.h"
#include "unit/WorkerKit.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

namespace {

// Fixture shared by the tests that need the platform. The members are built in declaration order,
// and both the services and the workers take the fake by reference, so the platform is declared
// first.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Instance().Configure("QRM", 0, 0, nullptr, nullptr);
        platform->adapters = AdapterList{AdapterList::Status::Ok, {{{{"192.168.1.20", "255.255.255.0"}}}}};
    }
    // Joins any thread a job left behind while the fake platform still exists.
    void TearDown() override { workers.JoinAll(); }

    ScopedFakePlatform platform;
    CliServices services{*platform};
    WorkerThreads workers{*platform};
};

std::string Address(uint32_t networkOrder) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&networkOrder);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}

// Each case gives the raw list text, the rows it should yield, written as "line serial address
// label", and the errors it should yield, written as "line: message". Line numbers count every
// physical line, including headers, comments and blanks.
TEST_F(BatchTest, ListIsReadWhole) {
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::string> rows;  // "line serial address label"
        std::vector<std::string> errors;  // "line: message"
    } cases[] = {
        {"header, comments, blanks, CRLF, labels",
         "serial,address,label\r\n# the first camera\n\n02c0a7000001, 192.168.1.50 ,hall\r\n  02C0A7000002,192.168.1.051\n",
         {"4 02C0A7000001 192.168.1.50 hall", "5 02C0A7000002 192.168.1.51 "},
         {}},
        {"quoted fields", "\"02C0A7000001\",\"192.168.1.50\",\" gate, \"\"north\"\" \"\n",
         {"1 02C0A7000001 192.168.1.50  gate, \"north\" "},
         {}},
        {"a header only on the first line", "02C0A7000001,192.168.1.50\nserial,address\n",
         {},
         {"2: Invalid serial number!"}},
        {"every error with its line",
         "02C0A7000001,192.168.1.50\n02C0A7000001,192.168.1.51\n02C0A7000003,192.168.1.050\nFFFFFFFFFFFG,192.168.1.52\n"
         "02C0A7000005,192.168.2.5\n02C0A7000006\n02C0A7000007,192.168.1.57,a,b\n\"02C0A7000008,192.168.1.58\n"
         "02C0A7000009,192.168.1.255\n",
         {},
         {"2: serial number 02C0A7000001 already on line 1", "3: address 192.168.1.50 already on line 1",
          "4: Invalid serial number!", "5: The adress 192.168.2.5 is not reachable from the local subnet.",
          "6: expected serial,address[,label], found 1 field", "7: expected serial,address[,label], found 4 fields",
          "8: a quote is not closed", "9: The selected IP Address 192.168.1.255 is not valid."}},
        {"no device at all", "# nothing\nserial,address\n", {}, {"0: the list names no device"}},
    };
    // SCOPED_TRACE puts the case name on any failure inside this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream text(c.text);
        DeviceList list = ReadDeviceList(text);
        std::vector<std::string> rows, errors;
        // Rows are flattened into the same text form as the expected strings, so a whole case
        // compares in one EXPECT_EQ.
        for (const DeviceListRow& row : list.rows)
            rows.push_back(std::to_string(row.line) + " " + row.SerialNumber() + " " + row.Address() + " " + row.label);
        for (const DeviceListError& error : list.errors) errors.push_back(std::to_string(error.line) + ": " + error.message);
        // Errors are compared first and in full. The rows are checked only for error-free cases,
        // because a list with errors is not used.
        EXPECT_EQ(errors, c.errors);
        // The rows count only without errors.
        if (c.errors.empty()) {
            EXPECT_EQ(rows, c.rows);
        }
    }
}

// MoreSerious folds a list of statuses into one. The cases imply this ranking: 0 < 4 < 6 < 3 < 1 <
// 130. For example, {6, 3, 4} goes 0 → 6 → 3 → 3.
TEST(OutcomeTest, BatchEndsWithItsMostSeriousStatus) {
    struct Case {
        std::vector<int> statuses;
        int expected;
    } cases[] = {
        {{0, 0, 0}, 0},     {{0, 4, 0}, 4},   {{4, 6}, 6},       {{6, 3, 4}, 3},
        {{3, 1, 0}, 1},     {{1, 130}, 130},  {{130, 1, 3}, 130}, {{4, 0, 6, 0}, 6},
    };
    for (const Case& c : cases) {
        int status = 0;
        // Folding starts at 0, which every other status outranks, so an all-zero batch ends at 0.
        for (int each : c.statuses) status = MoreSerious(status, each);
        EXPECT_EQ(status, c.expected) << ::testing::PrintToString(c.statuses);
    }
}

// Devices by address: which answer at once (in use), which take the
// address from the 408-byte ping (assigned); the others never answer.
struct FakeNetwork {
    // Addresses that answer every echo, so their jobs find them in use during the check.
    std::set<std::string> inUse;
    // Addresses that answer only the 408-byte echo, so their jobs see the device take the address.
    std::set<std::string> restarting;
    bool operator()(const FakePlatform::EchoCall& call) const {
        // The short sleep makes each echo take time. Jobs then overlap, so the parallel limit can
        // be observed.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::string address = Address(call.address);
        return inUse.count(address) || (restarting.count(address) && call.payloadSize == 408);
    }
};

// Builds valid rows directly, skipping list parsing. Row i gets the serial "02C0A70000" followed
// by the letter 'A' + i and then "0", so row 0 is "02C0A70000A0". It also gets line i + 2 and the
// label "cam i". The dereference of AddressFieldsFromText and the std::get assume every address
// given is well formed.
std::vector<DeviceListRow> Rows(const std::vector<std::string>& addresses, std::chrono::seconds timeout) {
    std::vector<DeviceListRow> rows;
    for (size_t i = 0; i < addresses.size(); ++i) {
        const std::string serial = "02C0A70000" + std::string(1, char('A' + i)) + "0";
        const AssignmentRequest request = std::get<AssignmentRequest>(ReadAssignmentRequest(
            serial, *AddressFieldsFromText(addresses[i]), AssignmentRequest::kEchoWindowMs, timeout));
        rows.push_back({static_cast<unsigned>(i + 2), request, "cam " + std::to_string(i)});
    }
    return rows;
}

// A progress sink that records what the batch reports, for later assertions.
class RecordedProgress : public BatchProgress {
public:
    void Update(const std::vector<DeviceState>& devices, const std::vector<size_t>& changed,
                BatchClock::time_point) override {
        // Counts the devices that are actively working (checking or waiting), so the test can
        // assert the parallel limit is never exceeded.
        size_t running = 0;
        for (const DeviceState& device : devices)
            running += device.stage == DeviceState::Stage::Checking ||
                       device.stage == DeviceState::Stage::WaitingForDevice;
        mostRunning = std::max(mostRunning, running);
        // Only the indexes listed as changed get a new entry. Each device's vector therefore holds
        // the sequence of stages it passed through.
        for (size_t index : changed) stages[index].push_back(devices[index].stage);
        // An optional hook lets a test act from inside an update, for example to interrupt the
        // run.
        if (onUpdate) onUpdate(devices);
    }
    size_t mostRunning = 0;
    std::map<size_t, std::vector<DeviceState::Stage>> stages;
    std::function<void(const std::vector<DeviceState>&)> onUpdate;
};

// Every entry added is removed again.
void ExpectEntriesRemoved(const std::vector<std::string>& arpCalls) {
    // ARP calls look like "-s address mac" or "-d address". Every verb other than "-s" counts as a
    // removal. Multisets keep duplicates, so two adds of one address need two removals.
    std::multiset<std::string> added, removed;
    for (const std::string& call : arpCalls) {
        std::istringstream words(call);
        std::string verb, address;
        words >> verb >> address;
        (verb == "-s" ? added : removed).insert(address);
    }
    // The check passes when every added address has a matching removal, whatever the order.
    EXPECT_EQ(added, removed);
}

TEST_F(BatchTest, EachDeviceRunsTheJobOfSetWithItsOwnOutcome) {
    // .51 is in use, .50 and .53 take their address, and .52 never answers and runs into its
    // one-second timeout.
    FakeNetwork network{{"192.168.1.51"}, {"192.168.1.50", "192.168.1.53"}};
    platform->onEcho = [&network](const FakePlatform::EchoCall& call) { return network(call); };
    // {2} caps the number of jobs running at once at two, with four devices queued.
    BatchRun run(Rows({"192.168.1.50", "192.168.1.51", "192.168.1.52", "192.168.1.53"}, std::chrono::seconds(1)), {2},
                 services.Job());
    RecordedProgress progress;
    bool allStopped = false;
    // Run blocks until every device has an outcome. allStopped reports whether all jobs ended.
    std::vector<DeviceState> devices = run.Run(progress, allStopped);
    // Joins the workers before the ARP records are read, so any removal made on a worker thread is
    // already recorded.
    workers.JoinAll();
    EXPECT_TRUE(allStopped);
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].outcome, Outcome::Assigned);
    EXPECT_EQ(devices[1].outcome, Outcome::InUse);
    EXPECT_EQ(devices[2].outcome, Outcome::TimedOut);
    EXPECT_EQ(devices[3].outcome, Outcome::Assigned);
    // Exactly 2 shows both that the limit held and that jobs really overlapped.
    EXPECT_EQ(progress.mostRunning, 2u);
    using Stage = DeviceState::Stage;
    // In use: found during the check. Time-out: waited for the device in vain.
    EXPECT_EQ(progress.stages[1], (std::vector<Stage>{Stage::Checking, Stage::Done}));
    // A device that never answers passes through the waiting stage before it is done, unlike the
    // in-use device above, which goes straight from checking to done.
    EXPECT_EQ(progress.stages[2], (std::vector<Stage>{Stage::Checking, Stage::WaitingForDevice, Stage::Done}));
    ExpectEntriesRemoved(platform->ArpCalls());
    // The time-out is the device's own, from its start.
    EXPECT_GE(devices[2].Seconds(devices[2].ended), 1.0);
}

// The report's file appears only once the run can start; a path that
// cannot be written still stops the batch before any device is touched.
TEST_F(BatchTest, ReportFileIsMadeOnlyWhenTheRunStarts) {
    // The process id in the directory name keeps concurrent test processes from sharing files.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("addrix-report-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const std::string validList = "02C0A7A1B2C3,192.168.1.90\n";
    struct Case {
        std::string name;
        std::string list;
        bool rights;
        std::string reportFile;
        int status;
        std::string error;
    } cases[] = {
        {"invalid list", "02C0A7A1B2C3,10.0.0.9\n", true, "report.csv", 2, "standard input:1: "},
        {"no rights", validList, false, "report.csv", 1, "CAP_NET_ADMIN"},
        {"unwritable path", validList, true, "missing/report.csv", 2, "addrix-cli: cannot write "},
    };
    // In every case the batch stops early with the listed status and message. It creates no report
    // file and sends no echo or ARP request.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the records from the previous case, so the emptiness checks below see only this
        // case's calls.
        platform->ClearRecords();
        platform->rights.canChangeNeighbours = c.rights;
        CommandLine line;
        line.command = CommandLine::Command::Batch;
        line.program = "addrix-cli";
        line.listFile = "-";
        line.reportFile = (directory / c.reportFile).string();
        std::istringstream in(c.list);
        std::ostringstream out, err;
        // The list comes from the stream because listFile is "-". Errors then name "standard
        // input" as their source.
        EXPECT_EQ(AddrixCli::Batch(services, line, in, out, err, false), c.status);
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(line.reportFile));
        EXPECT_TRUE(platform->EchoCalls().empty());
        EXPECT_TRUE(platform->ArpCalls().empty());
    }
    std::filesystem::remove_all(directory);
}

TEST_F(BatchTest, StopSignalCancelsTheRunningJobsAndStartsNoMore) {
    platform->onEcho = FakeNetwork{};
    // A 60-second timeout is far beyond the test's run time, so only the interrupt can end these
    // jobs.
    BatchRun run(Rows({"192.168.1.50", "192.168.1.51", "192.168.1.52"}, std::chrono::seconds(60)), {2}, services.Job());
    RecordedProgress progress;
    // The hook fires from inside Run. By the time device 0 is waiting, devices 0 and 1 are both
    // running under the limit of two, and device 2 is still queued.
    progress.onUpdate = [&run](const std::vector<DeviceState>& devices) {
        if (devices[0].stage == DeviceState::Stage::WaitingForDevice) run.Interrupt(SIGINT);
    };
    bool allStopped = false;
    std::vector<DeviceState> devices = run.Run(progress, allStopped);
    workers.JoinAll();
    EXPECT_TRUE(allStopped);
    EXPECT_EQ(run.InterruptingSignal(), SIGINT);
    EXPECT_EQ(devices[0].outcome, Outcome::Cancelled);
    EXPECT_EQ(devices[1].outcome, Outcome::Cancelled);
    // The queued device never starts, and the ARP and echo checks below confirm it was never
    // touched.
    EXPECT_EQ(devices[2].outcome, Outcome::NotStarted);
    ExpectEntriesRemoved(platform->ArpCalls());
    // No echo was ever sent to the third device's address.
    for (const FakePlatform::EchoCall& call : platform->EchoCalls()) EXPECT_NE(Address(call.address), "192.168.1.52");
}

// A row as the list would give it, without the list's checks.
DeviceListRow Row(unsigned line, const char* serial, const uint8_t (&address)[4], const char* label) {
    // The dereference assumes the serial is one that FromSerialNumber accepts.
    return {line, AssignmentRequest{*MacAddress::FromSerialNumber(serial), IPv4Address::FromBytes(address)}, label};
}

// Two finished devices. The first was assigned after 12345 ms, so its report shows 12.345 seconds.
// The second never started, and its times are left as constructed, so it shows 0.000.
std::vector<DeviceState> FinishedDevices() {
    std::vector<DeviceState> devices(2);
    const auto start = BatchClock::now();
    devices[0].row = Row(3, "02C0A7000001", {192, 168, 1, 50}, "hall, \"north\"");
    devices[0].stage = DeviceState::Stage::Done;
    devices[0].outcome = Outcome::Assigned;
    devices[0].started = start;
    devices[0].ended = start + std::chrono::milliseconds(12345);
    devices[1].row = Row(4, "02C0A7000002", {192, 168, 1, 51}, "");
    devices[1].stage = DeviceState::Stage::Done;
    // With no start or end set, the elapsed time of this device comes out as zero in the outputs
    // below.
    devices[1].outcome = Outcome::NotStarted;
    return devices;
}

TEST(BatchOutputTest, ReportHasOneCsvRowPerDevice) {
    std::ostringstream report;
    // The signal passed here sets the exit value of the rows that never ran. With SIGTERM it is
    // 143, while the assigned row keeps 0.
    WriteReport(report, FinishedDevices(), SIGTERM);
    EXPECT_EQ(report.str(),
              "line,serial,address,label,outcome,seconds,exit\n"
              "3,02C0A7000001,192.168.1.50,\"hall, \"\"north\"\"\",assigned,12.345,0\n"
              "4,02C0A7000002,192.168.1.51,,not_started,0.000,143\n");
}

// The report at its path holds each finished row as soon as it is written,
// and is replaced whole: nothing half written is ever at the path.
TEST(BatchOutputTest, ReportFileHoldsTheFinishedRowsAndIsReplacedWhole) {
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("addrix-report-rows-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    const std::string path = (directory / "report.csv").string();
    auto contents = [&path] {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    std::vector<DeviceState> devices = FinishedDevices();
    devices[1].stage = DeviceState::Stage::WaitingForDevice;
    devices[1].outcome.reset();
    // The report writes to its own path on each Write. A row appears only once its device has an
    // outcome.
    ReportFile report(path);
    // Even an empty device list produces the header line.
    ASSERT_TRUE(report.Write({}, 0));
    EXPECT_EQ(contents(), "line,serial,address,label,outcome,seconds,exit\n");
    // Device 1 is still waiting and has no outcome, so only device 0's row is written.
    ASSERT_TRUE(report.Write(devices, 0));
    EXPECT_EQ(contents(), "line,serial,address,label,outcome,seconds,exit\n"
                          "3,02C0A7000001,192.168.1.50,\"hall, \"\"north\"\"\",assigned,12.345,0\n");
    // Only one entry remains in the directory, so no temporary file is left beside the report
    // after it is replaced.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), std::filesystem::directory_iterator()), 1);
    // A path that cannot be written keeps nothing half done.
    ReportFile unwritable((directory / "missing" / "report.csv").string());
    // A path whose directory does not exist makes Write return false rather than leave a partial
    // file.
    EXPECT_FALSE(unwritable.Write(devices, 0));
    std::filesystem::remove_all(directory);
}

TEST(BatchOutputTest, JsonProgressWritesOneObjectPerFinishedDevice) {
    std::ostringstream out;
    // The callback supplies the interrupting signal. Here it is SIGINT, which gives the
    // not-started device exit value 130.
    auto progress = MakeProgress(ProgressStyle::Json, out, [] { return SIGINT; });
    std::vector<DeviceState> devices = FinishedDevices();
    // A copy of device 0 is set back to Checking. A device that has not finished must produce no
    // JSON line.
    devices.push_back(devices[0]);
    devices[2].stage = DeviceState::Stage::Checking;
    progress->Update(devices, {0, 1, 2}, BatchClock::now());
    std::istringstream lines(out.str());
    std::string line;
    std::vector<nlohmann::json> objects;
    while (std::getline(lines, line)) objects.push_back(nlohmann::json::parse(line));
    // One parsed object per output line: the two finished devices, and nothing for the one still
    // checking.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0],
              nlohmann::json::parse(R"({"line":3,"serial":"02C0A7000001","address":"192.168.1.50",
                                    "label":"hall, \"north\"","outcome":"assigned","exit":0,"seconds":12.345})"));
    EXPECT_EQ(objects[1]["outcome"], "not_started");
    EXPECT_EQ(objects[1]["exit"], 130);
}

TEST(BatchOutputTest, PlainProgressWritesOneLinePerChange) {
    std::ostringstream out;
    // The callback reports no signal. The plain style writes one line per changed index, in the
    // order the indexes are given.
    auto progress = MakeProgress(ProgressStyle::Lines, out, [] { return 0; });
    std::vector<DeviceState> devices = FinishedDevices();
    // A waiting device shows its elapsed time since it started, measured against the time passed
    // to Update: 5 seconds here. A finished device shows ended minus started at one decimal, so
    // 12345 ms prints as 12.3 s.
    devices[1].stage = DeviceState::Stage::WaitingForDevice;
    devices[1].started = devices[0].started;
    progress->Update(devices, {1, 0}, devices[0].started + std::chrono::seconds(5));
    EXPECT_EQ(out.str(),
              "line 4    02C0A7000002  192.168.1.51                     waiting for restart       5.0 s\n"
              "line 3    02C0A7000001  192.168.1.50    hall, \"north\"    assigned                 12.3 s\n");
}

// Converts through the current platform, so the expected sweep targets use the same byte order as
// the planner.
uint32_t NetworkOrderOf(const std::string& dotted) { return Platform::Current().InetAddr(dotted.c_str()); }

TEST_F(BatchTest, ScanPlansEverySubnetWithinItsLimit) {
    AdapterList adapters{AdapterList::Status::Ok,
                         {Adapter{{{"10.1.2.3", "255.255.255.0"}, {"10.9.0.1", "255.255.255.254"}}, "eth0"},
                          Adapter{{{"172.16.0.9", "255.255.252.0"}}, "wlan0"},
                          Adapter{{{"192.168.7.7", "255.255.255.255"}}, "tun0"}}};
    // An empty interface name means every adapter. 1022 is the largest number of host addresses
    // one sweep may cover.
    ScanPlan plan = PlanScan(services.hostNames, adapters, "", 1022);
    ASSERT_FALSE(plan.refusal) << *plan.refusal;
    ASSERT_EQ(plan.sweeps.size(), 3u);  // a single address has nobody to ask
    EXPECT_EQ(plan.sweeps[0].subnet, "10.1.2.0/24");
    EXPECT_EQ(plan.sweeps[0].interface, "eth0");
    EXPECT_EQ(plan.sweeps[0].ownAddress, NetworkOrderOf("10.1.2.3"));
    // Neither the network, nor the broadcast, nor its own address.
    EXPECT_EQ(plan.sweeps[0].targets.size(), 253u);
    EXPECT_EQ(plan.sweeps[0].targets.front(), NetworkOrderOf("10.1.2.1"));
    EXPECT_EQ(plan.sweeps[0].targets.back(), NetworkOrderOf("10.1.2.254"));
    EXPECT_EQ(plan.sweeps[1].targets, std::vector<uint32_t>{NetworkOrderOf("10.9.0.0")});
    EXPECT_EQ(plan.sweeps[2].subnet, "172.16.0.0/22");
    // A /22 spans 1024 addresses. Dropping the network, broadcast and own addresses leaves 1021
    // targets.
    EXPECT_EQ(plan.sweeps[2].targets.size(), 1021u);

    // Naming an interface restricts the plan to that adapter's subnets.
    EXPECT_EQ(PlanScan(services.hostNames, adapters, "wlan0", 1022).sweeps.size(), 1u);
    EXPECT_EQ(PlanScan(services.hostNames, adapters, "eth9", 1022).refusal, std::optional<std::string>("no adapter eth9 with an IPv4 subnet to scan"));
    // The /22 has 1024 − 2 = 1022 host addresses. That fits a limit of 1022 but not 1021, so the
    // whole plan is refused.
    ScanPlan tooLarge = PlanScan(services.hostNames, adapters, "", 1021);
    ASSERT_TRUE(tooLarge.refusal);
    EXPECT_NE(tooLarge.refusal->find("172.16.0.0/22 on wlan0 has 1022 host addresses"), std::string::npos);
}

// Windows lists an adapter without an address as 0.0.0.0/0.0.0.0, and may
// name none: neither is a subnet to sweep, and no error names an empty one.
TEST_F(BatchTest, ScanSkipsAdaptersWithoutAnAddressAndNamesNoEmptyInterface) {
    const AdapterList adapters{AdapterList::Status::Ok,
                               {Adapter{{{"0.0.0.0", "0.0.0.0"}}, "3"}, Adapter{{{"10.1.2.3", "255.255.0.0"}}, ""}}};
    const ScanPlan plan = PlanScan(services.hostNames, adapters, "", 1022);
    ASSERT_TRUE(plan.refusal);
    // With an empty interface name, the refusal leaves out the " on <name>" part. It also names
    // the --max-hosts value that would allow the sweep.
    EXPECT_EQ(*plan.refusal, "10.1.0.0/16 has 65534 host addresses, more than 1022; --max-hosts 65534 sweeps it");
    EXPECT_EQ(PlanScan(services.hostNames, AdapterList{AdapterList::Status::Ok, {Adapter{{{"0.0.0.0", "0.0.0.0"}}, "3"}}}, "", 1022).refusal,
              std::optional<std::string>("no adapter with an IPv4 subnet to scan"));

    // Now the scan itself runs. The hook returning no answer list stands for a sweep that could
    // not send its ARP requests.
    platform->adapters = AdapterList{AdapterList::Status::Ok, {Adapter{{{"192.168.1.20", "255.255.255.0"}}, ""}}};
    platform->onSweepArp = [](const std::string&, uint32_t, const std::vector<uint32_t>&) {
        return std::optional<std::vector<ArpSweepAnswer>>();
    };
    CommandLine line;
    line.command = CommandLine::Command::Scan;
    std::ostringstream out, err;
    // A sweep that could not run ends with status 1, an error on stderr and nothing on stdout.
    EXPECT_EQ(AddrixCli::Scan(services, line, out, err), 1);
    EXPECT_EQ(err.str().rfind("addrix-cli: cannot send ARP requests (", 0), 0u) << err.str();
    EXPECT_EQ(out.str(), "");
}

TEST_F(BatchTest, ScanListsTheMakersHostsInAddressOrder) {
    platform->adapters = AdapterList{AdapterList::Status::Ok, {Adapter{{{"192.168.1.20", "255.255.255.0"}}, "lab0"}}};
    // Answers given out of address order, with RTTs in microseconds. Two MACs start 02:c0:a7 and
    // one starts 0a:1b:2c.
    platform->onSweepArp = [](const std::string&, uint32_t, const std::vector<uint32_t>&) {
        auto answer = [](const std::string& address, std::array<uint8_t, 6> mac, uint32_t us) {
            return ArpSweepAnswer{NetworkOrderOf(address), mac, us};
        };
        return std::optional<std::vector<ArpSweepAnswer>>({answer("192.168.1.200", {0x02, 0xC0, 0xA7, 0, 0, 2}, 1500),
                                                           answer("192.168.1.9", {0x0A, 0x1B, 0x2C, 0, 0, 1}, 300),
                                                           answer("192.168.1.31", {0x02, 0xC0, 0xA7, 0, 0, 1}, 250)});
    };
    CommandLine line;
    line.command = CommandLine::Command::Scan;
    std::ostringstream out, err;
    // By default only the two 02:c0:a7 hosts are printed. They appear in numeric address order, so
    // .31 comes before .200, although a string sort would put .200 first. RTTs are shown in
    // milliseconds: 250 µs prints as 0.25 ms.
    EXPECT_EQ(AddrixCli::Scan(services, line, out, err), 0);
    EXPECT_EQ(out.str(),
              "192.168.1.31     02:c0:a7:00:00:01      0.25 ms  lab0\n"
              "192.168.1.200    02:c0:a7:00:00:02      1.50 ms  lab0\n");
    // --all lists every host, --json writes one object per line, and --prefix changes which MACs
    // count as the maker's.
    line.all = true;
    line.json = true;
    line.prefix = "0A1B";
    out.str("");
    EXPECT_EQ(AddrixCli::Scan(services, line, out, err), 0);
    std::istringstream lines(out.str());
    std::string text;
    std::vector<nlohmann::json> hosts;
    while (std::getline(lines, text)) hosts.push_back(nlohmann::json::parse(text));
    // With --all, the 0a:1b:2c host is included and comes first as .9. The prefix 0A1B marks it
    // with "maker": true.
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0], nlohmann::json::parse(
                            R"({"address":"192.168.1.9","mac":"0a:1b:2c:00:00:01","rtt_ms":0.3,"maker":true,"interface":"lab0"})"));
    // hosts[1] is .31, whose MAC does not start with 0A1B.
    EXPECT_EQ(hosts[1]["maker"], false);
    EXPECT_EQ(err.str(), "");
}

// Each case is an argument list and whether it parses. Valid cases run a check on the parsed line;
// invalid ones must carry an error message.
TEST(CommandLineTest, BatchScanAndTheirOptions) {
    struct Case {
        std::vector<const char*> arguments;
        bool valid;
        std::function<void(const CommandLine&)> check;
    } cases[] = {
        {{"batch", "list.csv"}, true,
         [](const CommandLine& line) {
             EXPECT_EQ(line.command, CommandLine::Command::Batch);
             EXPECT_EQ(line.listFile, "list.csv");
             // The defaults are 32 parallel jobs, a 1000 ms interval and no JSON.
             EXPECT_EQ(line.parallel, 32u);
             EXPECT_EQ(line.intervalMs, 1000u);
             EXPECT_FALSE(line.json);
         }},
        {{"batch", "-", "--parallel", "4", "--report", "out.csv", "--interval", "100", "--json", "--verbose"}, true,
         [](const CommandLine& line) {
             EXPECT_EQ(line.listFile, "-");
             EXPECT_EQ(line.parallel, 4u);
             EXPECT_EQ(line.reportFile, "out.csv");
             EXPECT_EQ(line.intervalMs, 100u);
             EXPECT_TRUE(line.json);
             EXPECT_TRUE(line.verbose);
         }},
        {{"--verbose", "--quiet", "set", "02C0A7A1B2C3", "10.0.0.5", "--json", "--interval", "250"}, true,
         [](const CommandLine& line) {
             EXPECT_TRUE(line.verbose && line.quiet && line.json);
             EXPECT_EQ(line.intervalMs, 250u);
         }},
        {{"scan"}, true,
         [](const CommandLine& line) {
             EXPECT_EQ(line.command, CommandLine::Command::Scan);
             EXPECT_EQ(line.maxHosts, 1022u);
             EXPECT_FALSE(line.prefix);
             EXPECT_FALSE(line.all);
         }},
        {{"scan", "--interface", "lab0", "--max-hosts", "4094", "--prefix", "02:c0:a7", "--all"}, true,
         [](const CommandLine& line) {
             EXPECT_EQ(line.interface, "lab0");
             EXPECT_EQ(line.maxHosts, 4094u);
             // The prefix is normalized by dropping the colons and upper-casing the hex digits.
             EXPECT_EQ(line.prefix, std::optional<std::string>("02C0A7"));
             EXPECT_TRUE(line.all);
         }},
        {{"clean"}, true, [](const CommandLine& line) { EXPECT_EQ(line.command, CommandLine::Command::Clean); }},
        {{"home", "10.0.0.5", "--json"}, true, [](const CommandLine& line) { EXPECT_TRUE(line.json); }},
        {{"batch"}, false, {}},
        {{"batch", "a.csv", "b.csv"}, false, {}},
        {{"batch", "a.csv", "--parallel", "0"}, false, {}},
        {{"batch", "a.csv", "--report"}, false, {}},
        {{"batch", "a.csv", "--open"}, false, {}},
        {{"set", "02C0A7A1B2C3", "10.0.0.5", "--interval", "99"}, false, {}},
        {{"set", "02C0A7A1B2C3", "10.0.0.5", "--interval", "1001"}, false, {}},
        {{"home", "10.0.0.5", "--interval", "100"}, false, {}},
        {{"scan", "--prefix", "02C0G7"}, false, {}},
        {{"scan", "--prefix", "0123456789ABC"}, false, {}},
        {{"scan", "--max-hosts", "0"}, false, {}},
        {{"scan", "--interface"}, false, {}},
        {{"scan", "extra"}, false, {}},
        {{"clean", "--json"}, false, {}},
        {{"set", "02C0A7A1B2C3", "10.0.0.5", "--parallel", "3"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(JoinArguments(c.arguments));
        ParsedCommandLine parsed = ParseArguments(c.arguments);
        // The parser's error text is printed if validity does not match, which shows why a case
        // was refused.
        ASSERT_EQ(parsed.commandLine.has_value(), c.valid) << parsed.error;
        if (c.valid) {
            c.check(*parsed.commandLine);
        } else {
            // Each refused case must come with a message to show the user.
            EXPECT_FALSE(parsed.error.empty());
        }
    }
}

}  // namespace
