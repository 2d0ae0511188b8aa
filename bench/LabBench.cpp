// lab_bench: measures addrix-cli against devsim in a lab of two network
// namespaces (set up by scripts/bench) and prints one table.
//
//   lab_bench HOST_NS DEVICE_NS ADDRIX_CLI DEVSIM [ROWS]
//
// ROWS names the rows to measure by their letters (default: all, "abcdefghijk").
#include "Child.h"
#include "FrameFlood.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

namespace {

constexpr const char* kSerial = "02C0A7000001";
constexpr const char* kAddress = "10.213.7.50";
constexpr int kReactionRuns = 10;
// Each stop signal twice: SIGINT, SIGTERM, SIGHUP, SIGQUIT.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCancelRuns = 8;
constexpr int kIdleSeconds = 60;
constexpr int kUnreachableSeconds = 12;
constexpr int kBatchDevices = 50;
constexpr double kBatchListenAfter = 6;
constexpr double kBatchSpreadSeconds = 10;
// (i) A batch whose devices all wait at once, asked every 100 ms.
constexpr int kFastBatchDevices = 32;
constexpr double kFastBatchListenAfter = 8;
constexpr int kScanDevices = 50;
constexpr int kScanOthers = 10;
constexpr int kWatchSeconds = 30;
constexpr unsigned kFloodFramesPerSecond = 20000;

struct Lab {
    std::string hostNamespace;
    std::string deviceNamespace;
    std::string cli;
    std::string devsim;
};

std::string NamespacePath(const std::string& name) { return "/run/netns/" + name; }

double Ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// devsim stamps its events with the monotonic clock, as Clock reads it.
std::optional<Clock::time_point> EventTime(const std::string& line) {
    size_t at = line.find("\"time\":");
    if (at == std::string::npos) return std::nullopt;
    double seconds = std::strtod(line.c_str() + at + 7, nullptr);
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Runs a short command in a namespace and waits for it.
int RunIn(const std::string& ns, const std::vector<std::string>& argv) {
    Child child(NamespacePath(ns), argv);
    child.Wait(Clock::now() + std::chrono::seconds(10));
    return child.ExitStatus();
}

bool HasPermanentEntry(const Lab& lab) {
    Child show(NamespacePath(lab.hostNamespace), {"/usr/sbin/ip", "neigh", "show", kAddress, "dev", "lab0"});
    bool permanent = false;
    while (auto line = show.ReadLine(Clock::now() + std::chrono::seconds(5)))
        permanent = permanent || Contains(line->text, "PERMANENT");
    show.Wait(Clock::now() + std::chrono::seconds(5));
    return permanent;
}

class Devsim {
public:
    // The device kSerial, restarting after `listenAfterSeconds`.
    Devsim(const Lab& lab, double listenAfterSeconds, int durationSeconds)
        : Devsim(lab, durationSeconds, {"--listen-after", std::to_string(listenAfterSeconds), kSerial}) {}
    // devsim with the given emulation options.
    Devsim(const Lab& lab, int durationSeconds, const std::vector<std::string>& emulation)
        : child_(NamespacePath(lab.deviceNamespace), Arguments(lab, durationSeconds, emulation)) {
        while (auto line = child_.ReadLine(Clock::now() + std::chrono::seconds(10)))
            if (Contains(line->text, "\"started\"")) return;
        throw std::runtime_error("devsim did not start");
    }

    // The next event line, waiting until `deadline`.
    std::optional<Child::Line> ReadEvent(Clock::time_point deadline) { return child_.ReadLine(deadline); }

    // Reads events until the first reply has been reported: devsim may
    // write it after the answer has already been received.
    void CollectFirstReply() {
        auto deadline = Clock::now() + std::chrono::seconds(2);
        while (!firstReply) {
            auto line = child_.ReadLine(deadline);
            if (!line) return;
            Note(line->text);
        }
    }
    std::optional<Clock::time_point> listening, firstReply;

    ~Devsim() { child_.Signal(SIGTERM); }

private:
    static std::vector<std::string> Arguments(const Lab& lab, int durationSeconds,
                                              const std::vector<std::string>& emulation) {
        std::vector<std::string> argv{lab.devsim, "--interface", "lab1", "--duration", std::to_string(durationSeconds)};
        argv.insert(argv.end(), emulation.begin(), emulation.end());
        return argv;
    }

    void Note(const std::string& line) {
        if (!listening && Contains(line, "\"listening\"")) listening = EventTime(line);
        if (!firstReply && Contains(line, "\"replied\"") && Contains(line, "\"echo\"")) firstReply = EventTime(line);
    }
    Child child_;
};

struct Sample {
    double reactionMs = -1;  // first reply to success
    double wholeMs = -1;     // device listening to success
};

// addrix-cli set, with the device restarting `listenAfter` seconds in.
Sample AssignWithCli(const Lab& lab, double listenAfter, long& peakRssKb, const std::vector<std::string>& options = {}) {
    Devsim device(lab, listenAfter, 60);
    std::vector<std::string> argv{lab.cli, "set", kSerial, kAddress, "--timeout", "40"};
    argv.insert(argv.end(), options.begin(), options.end());
    Child cli(NamespacePath(lab.hostNamespace), argv);
    Sample sample;
    auto deadline = Clock::now() + std::chrono::seconds(45);
    while (auto line = cli.ReadLine(deadline)) {
        if (!Contains(line->text, "successfully assigned")) continue;
        device.CollectFirstReply();
        if (device.firstReply) sample.reactionMs = Ms(line->arrived - *device.firstReply);
        if (device.listening) sample.wholeMs = Ms(line->arrived - *device.listening);
        break;
    }
    cli.Wait(Clock::now() + std::chrono::seconds(15));
    peakRssKb = std::max(peakRssKb, cli.Usage().ru_maxrss);
    return sample;
}

// The same by hand: a permanent neighbour entry, then ping -s 408 every second.
Sample AssignByHand(const Lab& lab, double listenAfter) {
    RunIn(lab.hostNamespace, {"/usr/sbin/ip", "neigh", "replace", kAddress, "lladdr", "02:c0:a7:00:00:01", "nud",
                              "permanent", "dev", "lab0"});
    Sample sample;
    {
        Devsim device(lab, listenAfter, 60);
        Child ping(NamespacePath(lab.hostNamespace), {"/usr/bin/ping", "-n", "-s", "408", "-i", "1", kAddress});
        auto deadline = Clock::now() + std::chrono::seconds(45);
        while (auto line = ping.ReadLine(deadline)) {
            if (!Contains(line->text, "bytes from")) continue;
            device.CollectFirstReply();
            if (device.firstReply) sample.reactionMs = Ms(line->arrived - *device.firstReply);
            if (device.listening) sample.wholeMs = Ms(line->arrived - *device.listening);
            break;
        }
        ping.Signal(SIGINT);
        ping.Wait(Clock::now() + std::chrono::seconds(5));
    }
    RunIn(lab.hostNamespace, {"/usr/sbin/ip", "neigh", "del", kAddress, "dev", "lab0"});
    return sample;
}

struct CancelSample {
    double exitMs = -1;
    bool entryLeft = true;
    int status = -1;
};

// The rate of echo requests that reach a router answering each with "host
// unreachable", over one run of `set` that ends by its time-out.
double UnreachableRequestsPerSecond(const Lab& lab) {
    Devsim router(lab, kUnreachableSeconds + 20, {"--unreachable", kAddress});
    Child cli(NamespacePath(lab.hostNamespace),
              {lab.cli, "set", kSerial, kAddress, "--timeout", std::to_string(kUnreachableSeconds)});
    // Read the events while the job runs, so that even a flood is counted whole.
    std::vector<Clock::time_point> requests;
    auto deadline = Clock::now() + std::chrono::seconds(kUnreachableSeconds + 2);
    while (auto line = router.ReadEvent(deadline))
        if (Contains(line->text, "\"seen\"") && Contains(line->text, "\"unreachable\""))
            if (auto time = EventTime(line->text)) requests.push_back(*time);
    cli.Wait(Clock::now() + std::chrono::seconds(15));
    if (requests.size() < 2) return -1;
    double spanSeconds = Ms(requests.back() - requests.front()) / 1000;
    // n requests, each opening its own window: n - 1 whole windows between the first and the last.
    return spanSeconds > 0 ? (requests.size() - 1) / spanSeconds : -1;
}

// A stop signal while the job pings through its neighbour entry.
CancelSample CancelDuringLoop(const Lab& lab, int signal, long& peakRssKb) {
    Devsim device(lab, 1000, 60);  // never listens
    Child cli(NamespacePath(lab.hostNamespace), {lab.cli, "set", kSerial, kAddress, "--timeout", "40"});
    // Stop the loop 2.5 s after the job has added its entry.
    auto noEntry = Clock::now() + std::chrono::seconds(20);
    while (!HasPermanentEntry(lab) && Clock::now() < noEntry)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    CancelSample sample;
    auto sent = Clock::now();
    cli.Signal(signal);
    if (cli.Wait(Clock::now() + std::chrono::seconds(15))) sample.exitMs = Ms(Clock::now() - sent);
    sample.status = cli.ExitStatus();
    sample.entryLeft = HasPermanentEntry(lab);
    peakRssKb = std::max(peakRssKb, cli.Usage().ru_maxrss);
    return sample;
}


double Seconds(const rusage& usage) {
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string BatchSerial(int i) {
    char text[13];
    std::snprintf(text, sizeof text, "02C0A70002%02X", i);
    return text;
}

std::string LabAddress(int last) { return "10.213.7." + std::to_string(last); }

// Writes a list of `devices` devices at 10.213.7.100 on into a new file at
// `listPath` (a mkstemp template) and adds their serial numbers to devsim's
// `emulation`; false when the file could not be written.
bool WriteBatchList(char* listPath, int devices, std::vector<std::string>& emulation) {
    const int fd = ::mkstemp(listPath);
    if (fd < 0) return false;
    std::string list = "serial,address\n";
    for (int i = 0; i < devices; ++i) {
        list += BatchSerial(i) + "," + LabAddress(100 + i) + "\n";
        emulation.push_back(BatchSerial(i));
    }
    const bool written = ::write(fd, list.data(), list.size()) == static_cast<ssize_t>(list.size());
    ::close(fd);
    return written;
}

struct BatchSample {
    double lastSuccessMs = -1;  // from the start to the last device's success
    double aloneMs = -1;        // one device alone, restarting when the batch's last one does
    int assigned = 0;
    double cpuSeconds = -1;
    long peakRssKb = 0;
};

// (f) kBatchDevices devices restarting over kBatchSpreadSeconds, all at once
// in one batch, beside one device alone that restarts when the last one does.
BatchSample BatchBesideOneAlone(const Lab& lab) {
    BatchSample sample;
    char listPath[] = "/tmp/addrix-bench-list-XXXXXX";
    std::vector<std::string> emulation{"--listen-after", std::to_string(kBatchListenAfter), "--listen-after-spread",
                                       std::to_string(kBatchSpreadSeconds)};
    if (WriteBatchList(listPath, kBatchDevices, emulation)) {
        Devsim devices(lab, 90, emulation);
        auto start = Clock::now();
        Child cli(NamespacePath(lab.hostNamespace), {lab.cli, "batch", listPath, "--timeout", "60"});
        auto deadline = start + std::chrono::seconds(80);
        while (auto line = cli.ReadLine(deadline)) {
            // Event lines until the summary's header; its rows say the same again.
            if (Contains(line->text, "outcome")) break;
            if (!Contains(line->text, " assigned ")) continue;
            if (++sample.assigned == kBatchDevices) sample.lastSuccessMs = Ms(line->arrived - start);
        }
        if (cli.Wait(Clock::now() + std::chrono::seconds(30))) {
            sample.cpuSeconds = Seconds(cli.Usage());
            sample.peakRssKb = cli.Usage().ru_maxrss;
        }
    }
    ::unlink(listPath);

    Devsim device(lab, kBatchListenAfter + kBatchSpreadSeconds, 60);
    auto start = Clock::now();
    Child cli(NamespacePath(lab.hostNamespace), {lab.cli, "set", kSerial, kAddress, "--timeout", "60"});
    while (auto line = cli.ReadLine(start + std::chrono::seconds(80))) {
        if (!Contains(line->text, "successfully assigned")) continue;
        sample.aloneMs = Ms(line->arrived - start);
        break;
    }
    cli.Wait(Clock::now() + std::chrono::seconds(15));
    return sample;
}

// The threads of a running process, from /proc; 0 once it has gone.
long ThreadCount(pid_t pid) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return 0;
    char line[256];
    long threads = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Threads: %ld", &threads) == 1) break;
    std::fclose(status);
    return threads;
}

struct ThreadsSample {
    int assigned = 0;
    long peakThreads = 0;
};

// (i) kFastBatchDevices devices in one batch at --interval 100, all waiting
// for their restart at once: the most threads addrix-cli ever had.
ThreadsSample ThreadsOfAFastBatch(const Lab& lab) {
    ThreadsSample sample;
    char listPath[] = "/tmp/addrix-bench-list-XXXXXX";
    std::vector<std::string> emulation{"--listen-after", std::to_string(kFastBatchListenAfter)};
    if (WriteBatchList(listPath, kFastBatchDevices, emulation)) {
        Devsim devices(lab, 60, emulation);
        Child cli(NamespacePath(lab.hostNamespace),
                  {lab.cli, "batch", listPath, "--interval", "100", "--parallel", std::to_string(kFastBatchDevices),
                   "--timeout", "60"});
        const auto deadline = Clock::now() + std::chrono::seconds(70);
        while (Clock::now() < deadline && sample.assigned < kFastBatchDevices) {
            sample.peakThreads = std::max(sample.peakThreads, ThreadCount(cli.Pid()));
            // devsim reports every request it sees: read them, so that it never waits on a full pipe.
            while (devices.ReadEvent(Clock::now())) {
            }
            const auto line = cli.ReadLine(Clock::now() + std::chrono::milliseconds(20));
            if (!line) continue;
            if (Contains(line->text, "outcome")) break;
            if (Contains(line->text, " assigned ")) ++sample.assigned;
        }
        cli.Wait(Clock::now() + std::chrono::seconds(30));
    }
    ::unlink(listPath);
    return sample;
}

// (k) From the moment the host's address (and so the route) returns to the
// next assignment request that reaches the device, while `set --interval
// 100` waits for a device that never listens; once per run of kRouteRuns.
constexpr int kRouteRuns = 5;

std::vector<double> RouteReturnToRequestMs(const Lab& lab) {
    std::vector<double> delays;
    Devsim device(lab, 1000.0, 90);
    Child cli(NamespacePath(lab.hostNamespace),
              {lab.cli, "set", kSerial, kAddress, "--interval", "100", "--timeout", "80"});
    auto nextRequest = [&device](Clock::time_point deadline) -> std::optional<Clock::time_point> {
        while (auto line = device.ReadEvent(deadline))
            if (Contains(line->text, "\"seen\"") && Contains(line->text, "\"echo\"")) return line->arrived;
        return std::nullopt;
    };
    // The entry is set once the requests reach the device.
    if (!nextRequest(Clock::now() + std::chrono::seconds(20))) return delays;
    for (int run = 0; run < kRouteRuns; ++run) {
        RunIn(lab.hostNamespace, {"/usr/sbin/ip", "addr", "flush", "dev", "lab0"});
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // What reached the device before the route went is not the answer.
        while (device.ReadEvent(Clock::now())) {
        }
        RunIn(lab.hostNamespace, {"/usr/sbin/ip", "addr", "add", "10.213.7.1/24", "dev", "lab0"});
        const Clock::time_point back = Clock::now();
        const std::optional<Clock::time_point> request = nextRequest(back + std::chrono::seconds(5));
        if (!request) break;
        delays.push_back(Ms(*request - back));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    cli.Signal(SIGTERM);
    cli.Wait(Clock::now() + std::chrono::seconds(15));
    return delays;
}

struct ScanSample {
    double wallMs = -1;
    int makerFound = 0;
    int othersFound = 0;
    int invented = 0;  // answers from addresses where nobody is
};

// (g) A /24 with kScanDevices of the maker's devices and kScanOthers other hosts.
ScanSample ScanOfASubnet(const Lab& lab) {
    std::vector<std::string> emulation;
    for (int i = 0; i < kScanDevices; ++i)
        emulation.insert(emulation.end(), {"--preassigned", BatchSerial(i) + "=" + LabAddress(100 + i)});
    for (int i = 0; i < kScanOthers; ++i)
        emulation.insert(emulation.end(), {"--preassigned", "0A1B2C0000" + std::to_string(10 + i) + "=" +
                                                                LabAddress(200 + i)});
    Devsim hosts(lab, 30, emulation);
    ScanSample sample;
    auto start = Clock::now();
    Child cli(NamespacePath(lab.hostNamespace), {lab.cli, "scan", "--all", "--json"});
    while (auto line = cli.ReadLine(start + std::chrono::seconds(20))) {
        const std::string field = "\"address\":\"10.213.7.";
        size_t at = line->text.find(field);
        if (at == std::string::npos) continue;
        int last = std::atoi(line->text.c_str() + at + field.size());
        bool maker = Contains(line->text, "\"maker\":true");
        if (maker && last >= 100 && last < 100 + kScanDevices) {
            ++sample.makerFound;
        } else if (!maker && last >= 200 && last < 200 + kScanOthers) {
            ++sample.othersFound;
        } else {
            ++sample.invented;
        }
    }
    if (cli.Wait(Clock::now() + std::chrono::seconds(10))) sample.wallMs = Ms(Clock::now() - start);
    return sample;
}

struct WatchSample {
    double cpuPercent = -1;       // of one core, over the watch's life
    double framesPerSecond = -1;  // that reached the host side meanwhile
    double sentPerSecond = -1;    // that the flood sent, over its life so far
    int listed = -1;              // devices the watch listed: none is of the maker
};

// The frames lab0 has received, as the kernel counts them (through netlink:
// /sys shows the namespace it was mounted in, not the child's).
uint64_t ReceivedFrames(const Lab& lab) {
    Child ip(NamespacePath(lab.hostNamespace), {"/usr/sbin/ip", "-j", "-s", "link", "show", "lab0"});
    auto line = ip.ReadLine(Clock::now() + std::chrono::seconds(5));
    ip.Wait(Clock::now() + std::chrono::seconds(5));
    const std::string field = "\"rx\":{\"bytes\":";
    const size_t rx = line ? line->text.find(field) : std::string::npos;
    const size_t packets = rx == std::string::npos ? rx : line->text.find("\"packets\":", rx);
    return packets == std::string::npos ? 0 : std::strtoull(line->text.c_str() + packets + 10, nullptr, 10);
}

// (j) watch for kWatchSeconds while kFloodFramesPerSecond frames of other
// makers pass; with `all`, every one of them reaches the program.
WatchSample WatchBesideAFlood(const Lab& lab, bool all) {
    WatchSample sample;
    FrameFlood flood(NamespacePath(lab.deviceNamespace), "lab1", kFloodFramesPerSecond);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const uint64_t before = ReceivedFrames(lab);
    const auto start = Clock::now();
    std::vector<std::string> argv{lab.cli, "watch", "--interface", "lab0", "--duration", std::to_string(kWatchSeconds),
                                  "--json"};
    if (all) argv.push_back("--all");
    Child cli(NamespacePath(lab.hostNamespace), argv);
    int listed = 0;
    while (cli.ReadLine(start + std::chrono::seconds(kWatchSeconds + 10))) ++listed;
    if (!cli.Wait(Clock::now() + std::chrono::seconds(10))) return sample;
    const double seconds = Ms(Clock::now() - start) / 1000;
    sample.framesPerSecond = (ReceivedFrames(lab) - before) / seconds;
    sample.sentPerSecond = flood.Sent() / (seconds + 1);
    sample.cpuPercent = 100 * Seconds(cli.Usage()) / seconds;
    sample.listed = listed;
    return sample;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: lab_bench HOST_NS DEVICE_NS ADDRIX_CLI DEVSIM [ROWS]\n");
        return 2;
    }
    Lab lab{argv[1], argv[2], argv[3], argv[4]};
    // The rows to measure, by letter; all by default.
    const std::string rows = argc == 6 ? argv[5] : "abcdefghijk";
    auto wanted = [&rows](char row) { return rows.find(row) != std::string::npos; };
    long peakRssKb = 0;

    // (a) The device restarts at phases spread over the job's 3-second cycle
    // of payload sizes (0, 408, 479), after its five 1-second test pings.
    // (h) The same with --interval 100, side by side.
    std::vector<double> cliReaction, cliWhole, handReaction, handWhole, fastWhole;
    for (int run = 0; (wanted('a') || wanted('h')) && run < kReactionRuns; ++run) {
        double phase = 0.3 * run;
        Sample cli = AssignWithCli(lab, 5.2 + phase, peakRssKb);
        Sample fast = AssignWithCli(lab, 5.2 + phase, peakRssKb, {"--interval", "100"});
        Sample hand = AssignByHand(lab, 0.5 + phase / 3);
        std::fprintf(stderr,
                     "run %d: addrix-cli reaction %.2f ms, whole %.0f ms; --interval 100 whole %.0f ms; "
                     "by hand %.2f ms, whole %.0f ms\n",
                     run + 1, cli.reactionMs, cli.wholeMs, fast.wholeMs, hand.reactionMs, hand.wholeMs);
        if (cli.reactionMs >= 0) cliReaction.push_back(cli.reactionMs);
        if (cli.wholeMs >= 0) cliWhole.push_back(cli.wholeMs);
        if (fast.wholeMs >= 0) fastWhole.push_back(fast.wholeMs);
        if (hand.reactionMs >= 0) handReaction.push_back(hand.reactionMs);
        if (hand.wholeMs >= 0) handWhole.push_back(hand.wholeMs);
    }

    // (b) Cancel.
    std::vector<double> cancelMs;
    bool entryLeft = false;
    bool cancelStatusOk = true;
    for (int run = 0; wanted('b') && run < kCancelRuns; ++run) {
        int signal = kStopSignals[run % std::size(kStopSignals)];
        CancelSample sample = CancelDuringLoop(lab, signal, peakRssKb);
        std::fprintf(stderr, "cancel %d (signal %d): %.1f ms, status %d, entry left %d\n", run + 1, signal,
                     sample.exitMs, sample.status, sample.entryLeft);
        if (sample.exitMs >= 0) cancelMs.push_back(sample.exitMs);
        entryLeft = entryLeft || sample.entryLeft;
        cancelStatusOk = cancelStatusOk && sample.status == 128 + signal;
    }

    // (e) Unreachable: a router answers every echo at once with an error.
    double unreachableRate = wanted('e') ? UnreachableRequestsPerSecond(lab) : -1;
    if (wanted('e')) std::fprintf(stderr, "unreachable: %.3f requests per second\n", unreachableRate);

    // (c) Idle cost: a device that never answers, for the whole time-out.
    double idleCpuSeconds = -1;
    if (wanted('c')) {
        Devsim device(lab, 1000, kIdleSeconds + 30);
        Child cli(NamespacePath(lab.hostNamespace),
                  {lab.cli, "set", kSerial, kAddress, "--timeout", std::to_string(kIdleSeconds)});
        if (cli.Wait(Clock::now() + std::chrono::seconds(kIdleSeconds + 20))) {
            const rusage& usage = cli.Usage();
            idleCpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            peakRssKb = std::max(peakRssKb, usage.ru_maxrss);
        }
    }

    // (f) A batch beside one device alone; (g) a scan of a /24.
    BatchSample batch;
    if (wanted('f')) {
        batch = BatchBesideOneAlone(lab);
        std::fprintf(stderr, "batch: %d assigned, last %.0f ms, alone %.0f ms, CPU %.3f s, RSS %ld kB\n",
                     batch.assigned, batch.lastSuccessMs, batch.aloneMs, batch.cpuSeconds, batch.peakRssKb);
    }
    ScanSample scan;
    if (wanted('g')) {
        scan = ScanOfASubnet(lab);
        std::fprintf(stderr, "scan: %d of the maker's, %d others, %d invented, %.0f ms\n", scan.makerFound,
                     scan.othersFound, scan.invented, scan.wallMs);
    }

    ThreadsSample threads;
    if (wanted('i')) {
        threads = ThreadsOfAFastBatch(lab);
        std::fprintf(stderr, "fast batch: %d assigned, peak %ld threads\n", threads.assigned, threads.peakThreads);
    }
    WatchSample watch, watchAll;
    if (wanted('j')) {
        watch = WatchBesideAFlood(lab, false);
        watchAll = WatchBesideAFlood(lab, true);
        for (const WatchSample* sample : {&watch, &watchAll})
            std::fprintf(stderr, "watch%s: %.2f %% CPU, %.0f frames/s sent, %.0f passed, %d listed\n",
                         sample == &watchAll ? " --all" : "", sample->cpuPercent, sample->sentPerSecond,
                         sample->framesPerSecond, sample->listed);
    }

    std::vector<double> routeDelays;
    if (wanted('k')) {
        routeDelays = RouteReturnToRequestMs(lab);
        std::fprintf(stderr, "route back -> request:");
        for (double delay : routeDelays) std::fprintf(stderr, " %.0f ms", delay);
        std::fprintf(stderr, "\n");
    }

    auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    double reaction = Median(cliReaction);
    double cancel = Median(cancelMs);
    double rssMb = peakRssKb / 1024.0;
    std::printf("%-62s %14s %12s %8s\n", "measure", "value", "target", "");
    if (wanted('a')) {
        std::printf("%-62s %11.2f ms %12s %8s\n", "(a) reaction: first reply -> success, addrix-cli (median of 10)",
                    reaction, "<= 20 ms", verdict(reaction >= 0 && reaction <= 20));
        std::printf("%-62s %11.2f ms %12s\n", "    reaction: first reply -> reply seen, by hand (median)",
                    Median(handReaction), "");
        std::printf("%-62s %11.0f ms %12s\n", "    whole: device listening -> success, addrix-cli (median)",
                    Median(cliWhole), "");
        std::printf("%-62s %11.0f ms %12s\n", "    whole: device listening -> reply, by hand (median)", Median(handWhole),
                    "");
    }
    if (wanted('b'))
        std::printf("%-62s %11.1f ms %12s %8s\n", "(b) cancel: signal in the loop -> exit, entry removed (median)", cancel,
                    "<= 50 ms", verdict(cancel >= 0 && cancel <= 50 && !entryLeft && cancelStatusOk));
    if (wanted('c'))
        std::printf("%-62s %12.3f s %12s %8s\n", "(c) idle: CPU time of addrix-cli over 60 s without an answer",
                    idleCpuSeconds, "<= 0.3 s", verdict(idleCpuSeconds >= 0 && idleCpuSeconds <= 0.3));
    if (wanted('d'))
        std::printf("%-62s %11.1f MB %12s %8s\n", "(d) footprint: peak RSS of addrix-cli", rssMb, "<= 10 MB",
                    verdict(rssMb <= 10));
    if (wanted('e'))
        std::printf("%-62s %11.2f /s %12s %8s\n", "(e) unreachable: echo requests per second to the router",
                    unreachableRate, "<= 1.1 /s", verdict(unreachableRate >= 0 && unreachableRate <= 1.1));
    if (wanted('f')) {
        const double ratio = batch.lastSuccessMs > 0 && batch.aloneMs > 0 ? batch.lastSuccessMs / batch.aloneMs : -1;
        std::printf("%-62s %14.2f %12s %8s\n", "(f) batch of 50 restarting within 10 s: last success / one alone",
                    ratio, "<= 1.3", verdict(batch.assigned == kBatchDevices && ratio > 0 && ratio <= 1.3));
        std::printf("%-62s %12.3f s %12s %8s\n", "    CPU time of that batch", batch.cpuSeconds, "<= 1 s",
                    verdict(batch.cpuSeconds >= 0 && batch.cpuSeconds <= 1));
        std::printf("%-62s %11.1f MB %12s %8s\n", "    peak RSS of that batch", batch.peakRssKb / 1024.0, "<= 20 MB",
                    verdict(batch.peakRssKb > 0 && batch.peakRssKb <= 20 * 1024));
    }
    if (wanted('g')) {
        std::printf("%-62s %11.0f ms %12s %8s\n", "(g) scan of a /24, 50 devices and 10 other hosts: wall time",
                    scan.wallMs, "<= 3000 ms",
                    verdict(scan.wallMs >= 0 && scan.wallMs <= 3000 && scan.makerFound == kScanDevices &&
                            scan.othersFound == kScanOthers && scan.invented == 0));
        std::printf("    found %d of %d devices and %d of %d other hosts, %d invented\n", scan.makerFound, kScanDevices,
                    scan.othersFound, kScanOthers, scan.invented);
    }
    if (wanted('h')) {
        const double fast = Median(fastWhole);
        std::printf("%-62s %11.0f ms %12s %8s\n", "(h) listening -> success at --interval 100 (median of 10)", fast,
                    "<= 200 ms", verdict(fast >= 0 && fast <= 200));
        std::printf("%-62s %11.0f ms\n", "    at the default interval (median)", Median(cliWhole));
        std::printf("%-62s %11.0f ms\n", "    by hand, ping -s 408 once a second (median)", Median(handWhole));
    }
    if (wanted('i')) {
        // A few threads per device at most: the job's worker, not one per request.
        const long budget = 3L * kFastBatchDevices;
        std::printf("%-62s %14ld %12s %8s\n", "(i) batch of 32 at --interval 100: peak threads of addrix-cli",
                    threads.peakThreads, ("<= " + std::to_string(budget)).c_str(),
                    verdict(threads.assigned == kFastBatchDevices && threads.peakThreads > 0 &&
                            threads.peakThreads <= budget));
    }
    if (wanted('j')) {
        std::printf("%-62s %12.2f %% %12s %8s\n", "(j) watch for 30 s beside 20,000 frames/s of other makers: CPU",
                    watch.cpuPercent, "<= 2 %",
                    verdict(watch.cpuPercent >= 0 && watch.cpuPercent <= 2 && watch.listed == 0));
        std::printf("    %.0f frames/s reached the host side, %d devices listed\n", watch.framesPerSecond, watch.listed);
        std::printf("%-62s %12.2f %%\n", "    the same with --all: every frame reaches the program", watchAll.cpuPercent);
        std::printf("    %.0f frames/s reached the host side, %d devices listed\n", watchAll.framesPerSecond,
                    watchAll.listed);
    }
    if (wanted('k')) {
        const double median = routeDelays.size() == kRouteRuns ? Median(routeDelays) : -1;
        std::printf("%-62s %11.0f ms %12s %8s\n", "(k) route back -> next request, --interval 100 (median of 5)",
                    median, "<= 100 ms", verdict(median >= 0 && median <= 100));
    }
    if (entryLeft) std::printf("a cancelled run left its neighbour entry behind\n");
    if (!cancelStatusOk) std::printf("a cancelled run did not exit with 128 plus the signal's number\n");
    return 0;
}
