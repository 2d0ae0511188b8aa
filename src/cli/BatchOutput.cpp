/*
 * Turns the batch's device states into text. MakeProgress picks one of three progress styles
 * behind BatchProgress. The file also writes the summary table and the CSV report, and ReportFile
 * replaces that report through a side file and a rename. ReportingProgress wraps any style: when
 * an update contains a finished device, it rewrites the report first and then passes the update
 * on. Every style gets the whole device list, the indices that changed and the current time.
 */
#include "cli/BatchOutput.h"

#include "cli/JsonOutput.h"
#include "support/Format.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

// A finished device with no recorded outcome is shown as failed. The final empty string is reached
// only for a stage value outside the enum.
std::string StageWords(const DeviceState& device) {
    switch (device.stage) {
        case DeviceState::Stage::Queued: return "queued";
        case DeviceState::Stage::Checking: return "checking";
        case DeviceState::Stage::WaitingForDevice: return "waiting for restart";
        case DeviceState::Stage::WaitingForNetwork: return "waiting for the network";
        case DeviceState::Stage::Done: return OutcomeWords(device.outcome.value_or(Outcome::Failed));
    }
    return "";
}

// "line 12  02C0A7000001  10.213.7.50      camera 4         waiting for restart    35.2 s"
std::string DeviceLine(const DeviceState& device, BatchClock::time_point now) {
    const DeviceListRow& row = device.row;
    std::string text = FormatText("line %-4u %s  %-15s %-16s %-21s", row.line, row.SerialNumber().c_str(),
                                  row.Address().c_str(), row.label.c_str(), StageWords(device).c_str());
    // Elapsed time appears only once the device has started, and the sighting text only when there
    // is one.
    if (device.stage != DeviceState::Stage::Queued) text += FormatText(" %7.1f s", device.Seconds(now));
    if (!device.seen.empty()) text += "  " + device.seen;
    return text;
}

// "50 devices: 45 assigned, 2 in use, 1 time-out, 2 running"
std::string Totals(const std::vector<DeviceState>& devices) {
    // Running stages are merged into one "running" group. `order` keeps each label in the order it
    // first appears, because the map alone would sort the labels by name. For example, assigned,
    // running, assigned gives "3 devices: 2 assigned, 1 running".
    std::map<std::string, size_t> counts;
    std::vector<std::string> order;
    for (const DeviceState& device : devices) {
        std::string words = device.stage == DeviceState::Stage::Done ? StageWords(device)
                            : device.stage == DeviceState::Stage::Queued ? "queued"
                                                                          : "running";
        if (counts[words]++ == 0) order.push_back(words);
    }
    std::string text = std::to_string(devices.size()) + (devices.size() == 1 ? " device:" : " devices:");
    for (size_t i = 0; i < order.size(); ++i) text += (i ? ", " : " ") + std::to_string(counts[order[i]]) + " " + order[i];
    return text;
}

class TerminalProgress final : public BatchProgress {
public:
    explicit TerminalProgress(std::ostream& out) : out_(out) {}

    void Update(const std::vector<DeviceState>& devices, const std::vector<size_t>& changed,
                BatchClock::time_point now) override {
        // Back to the top of the redrawn area, then finished devices become
        // lines of their own above it.
        if (drawn_ > 0) out_ << "\x1b[" << drawn_ << "F";
        // The cursor has moved up over the old block, so finished devices among `changed`
        // overwrite it and scroll up as permanent lines. A finished device that is not in
        // `changed` is never printed again.
        for (size_t index : changed)
            if (devices[index].stage == DeviceState::Stage::Done)
                out_ << "\x1b[2K" << DeviceLine(devices[index], now) << "\n";
        // drawn_ counts the lines of the new block, so the next Update moves up exactly that far.
        // With 25 devices running, it is 20 device lines, "... and 5 more running" and the totals,
        // 22 in all.
        drawn_ = 0;
        size_t running = 0;
        size_t queued = 0;
        for (const DeviceState& device : devices) {
            if (device.stage == DeviceState::Stage::Queued) ++queued;
            if (device.stage == DeviceState::Stage::Queued || device.stage == DeviceState::Stage::Done) continue;
            if (++running > kMaxRunningLines) continue;
            out_ << "\x1b[2K" << DeviceLine(device, now) << "\n";
            ++drawn_;
        }
        if (running > kMaxRunningLines) {
            out_ << "\x1b[2K... and " << running - kMaxRunningLines << " more running\n";
            ++drawn_;
        }
        // Once nothing is queued or running, the totals are left out and drawn_ stays 0, so the
        // last finished lines are not redrawn over.
        if (running + queued > 0) {
            out_ << "\x1b[2K" << Totals(devices) << "\n";
            ++drawn_;
        }
        // Whatever the last drawing left below goes.
        out_ << "\x1b[J" << std::flush;
    }

private:
    // Enough for a terminal of ordinary height.
    static constexpr size_t kMaxRunningLines = 20;
    std::ostream& out_;
    size_t drawn_ = 0;
};

class LineProgress final : public BatchProgress {
public:
    explicit LineProgress(std::ostream& out) : out_(out) {}

    void Update(const std::vector<DeviceState>& devices, const std::vector<size_t>& changed,
                BatchClock::time_point now) override {
        // Every change is printed, stage changes and sightings included, not only finished
        // devices.
        for (size_t index : changed) out_ << DeviceLine(devices[index], now) << "\n";
        if (!changed.empty()) out_ << std::flush;
    }

private:
    std::ostream& out_;
};

class JsonProgress final : public BatchProgress {
public:
    JsonProgress(std::ostream& out, std::function<int()> stopSignal) : out_(out), stopSignal_(std::move(stopSignal)) {}

    void Update(const std::vector<DeviceState>& devices, const std::vector<size_t>& changed,
                BatchClock::time_point now) override {
        for (size_t index : changed) {
            const DeviceState& device = devices[index];
            // Only finished devices produce an object. The exit status reads the stop signal as it
            // is at this moment.
            if (device.stage != DeviceState::Stage::Done) continue;
            const Outcome outcome = device.outcome.value_or(Outcome::Failed);
            DeviceRecord record{device.row.SerialNumber(), device.row.Address(), outcome, ExitStatusFor(outcome, stopSignal_()),
                                device.Seconds(now), device.row.line, device.row.label, std::nullopt};
            out_ << DeviceJson(record) << std::endl;
        }
    }

private:
    std::ostream& out_;
    std::function<int()> stopSignal_;
};

// A CSV field, quoted when it has to be.
std::string CsvField(const std::string& text) {
    // A field is left bare unless it holds a comma, quote or line break. Otherwise quotes are
    // doubled inside surrounding quotes: a,"b" becomes "a,""b""".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

std::unique_ptr<BatchProgress> MakeProgress(ProgressStyle style, std::ostream& out, std::function<int()> stopSignal) {
    switch (style) {
        case ProgressStyle::Terminal: return std::make_unique<TerminalProgress>(out);
        case ProgressStyle::Lines: return std::make_unique<LineProgress>(out);
        case ProgressStyle::Json: return std::make_unique<JsonProgress>(out, std::move(stopSignal));
    }
    // Reached only for a style value outside the enum.
    return nullptr;
}

void WriteSummary(std::ostream& out, const std::vector<DeviceState>& devices) {
    out << "\n" << FormatText("%-9s %-12s  %-15s %-16s %-21s %9s", "line", "serial", "address", "label", "outcome",
                              "time")
        << "\n";
    // Each row is timed against the device's own end time rather than the current time.
    for (const DeviceState& device : devices) out << DeviceLine(device, device.ended) << "\n";
    out << Totals(devices) << std::endl;
}

void WriteReport(std::ostream& out, const std::vector<DeviceState>& devices, int signal) {
    // The header is always written, even when no device has finished yet.
    out << "line,serial,address,label,outcome,seconds,exit\n";
    for (const DeviceState& device : devices) {
        if (device.stage != DeviceState::Stage::Done) continue;
        const Outcome outcome = device.outcome.value_or(Outcome::Failed);
        out << device.row.line << "," << device.row.SerialNumber() << "," << device.row.Address() << ","
            << CsvField(device.row.label) << "," << OutcomeName(outcome) << ","
            << FormatText("%.3f", device.Seconds(device.ended)) << "," << ExitStatusFor(outcome, signal) << "\n";
    }
    out.flush();
}

ReportFile::ReportFile(std::string path)
    : path_(std::move(path)), partialPath_(path_ + ".partial") {}

bool ReportFile::Write(const std::vector<DeviceState>& devices, int signal) {
    std::error_code error;
    // A file left there by a run that was killed while it wrote goes first,
    // and with it any link that would steer the writing elsewhere.
    std::filesystem::remove(partialPath_, error);
    bool written = false;
    {
        // The side file is written in full first. Its stream state after the rows decides whether
        // it replaces the report.
        std::ofstream partial(partialPath_, std::ios::trunc);
        if (partial) WriteReport(partial, devices, signal);
        written = static_cast<bool>(partial);
    }
    // The rename swaps the new version in with one step. If the write or the rename fails, the
    // side file is removed and the previous report at the path stays.
    if (written) std::filesystem::rename(partialPath_, path_, error);
    if (written && !error) return true;
    std::filesystem::remove(partialPath_, error);
    return false;
}

namespace {

// A decorator that keeps the CSV report current and then hands each update to the wrapped style.
class ReportingProgress final : public BatchProgress {
public:
    ReportingProgress(std::unique_ptr<BatchProgress> inner, ReportFile& report, std::function<int()> stopSignal,
                      bool& ok)
        : inner_(std::move(inner)), report_(report), stopSignal_(std::move(stopSignal)), ok_(ok) {}

    void Update(const std::vector<DeviceState>& devices, const std::vector<size_t>& changed,
                BatchClock::time_point now) override {
        // Written first: a batch killed while it shows the row keeps it.
        const bool finished = std::any_of(changed.begin(), changed.end(), [&devices](size_t index) {
            return devices[index].stage == DeviceState::Stage::Done;
        });
        // ok_ is only ever set to false here, so one failed version leaves it false for the rest
        // of the batch.
        if (finished && !report_.Write(devices, stopSignal_())) ok_ = false;
        inner_->Update(devices, changed, now);
    }

private:
    std::unique_ptr<BatchProgress> inner_;
    ReportFile& report_;
    std::function<int()> stopSignal_;
    bool& ok_;
};

}  // namespace

std::unique_ptr<BatchProgress> WithReport(std::unique_ptr<BatchProgress> inner, ReportFile& report,
                                          std::function<int()> stopSignal, bool& ok) {
    return std::make_unique<ReportingProgress>(std::move(inner), report, std::move(stopSignal), ok);
}
