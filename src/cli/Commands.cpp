#include "cli/Commands.h"

#include "cli/BatchOutput.h"
#include "cli/BatchRun.h"
#include "cli/DeviceSeen.h"
#include "cli/DeviceList.h"
#include "cli/JsonOutput.h"
#include "cli/SetOutput.h"
#include "net/AddressRules.h"
#include "net/AssignmentInput.h"
#include "net/FileVersionText.h"
#include "net/HomePage.h"
#include "net/NetworkRightsWarning.h"
#include "platform/SignalWatcher.h"
#include "support/Log.h"
#include "support/Macros.h"
#include "support/StringIds.h"
#include "support/SystemServices.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace AddrixCli {
namespace {

// A message the dialog shows by id, as stored (no macros).
std::string StoredText(unsigned id) { return LoadStoredText(id); }

std::string AddressMessage(unsigned id, const std::string& address) {
    return LoadTextWithMacros(id, "IPADDRESS=%s", address.c_str());
}

// The message of a refused input, as the dialog shows it.
std::string RefusalMessage(const InputRefusal& refusal) {
    if (refusal.addressText.empty()) return StoredText(refusal.messageId);
    return AddressMessage(refusal.messageId, refusal.addressText);
}

// Without these rights every echo goes unanswered and no entry is added:
// the job would wait out its time for nothing.
bool HasNetworkRights(Network& network, const CommandLine& line, bool needsNeighbours, std::ostream& err) {
    const std::string warning = NetworkRightsWarning(network.GetNetworkRights(), needsNeighbours, line.program);
    if (warning.empty()) return true;
    err << warning << "\n";
    return false;
}

// The number of SIGHUP, whose exit status a run stopped by the end of its
// input takes: its reader has hung up.
constexpr int kHangUpSignal = 1;

// Calls `onEnd` once standard input has ended, on a thread of its own, until
// destroyed. The thread blocks in its read for the rest of the process, so
// it is left to the process's end; it only touches what it shares with this
// object, which it holds itself.
class InputEndWatch {
public:
    explicit InputEndWatch(std::function<void()> onEnd) : shared_(std::make_shared<Shared>()) {
        shared_->onEnd = std::move(onEnd);
        std::thread([shared = shared_] {
            while (std::cin.get() != std::char_traits<char>::eof()) {
            }
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->onEnd) shared->onEnd();
        }).detach();
    }
    ~InputEndWatch() {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->onEnd = nullptr;
    }
    InputEndWatch(const InputEndWatch&) = delete;
    InputEndWatch& operator=(const InputEndWatch&) = delete;

private:
    struct Shared {
        std::mutex mutex;
        std::function<void()> onEnd;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace

CheckedInput CheckSetInput(const std::string& typedSerialNumber, const std::string& typedAddress,
                           uint32_t intervalMs, std::chrono::seconds timeout) {
    CheckedInput input;
    // A text the address control could not hold is an incomplete address.
    const AddressFields fields = AddressFieldsFromText(typedAddress).value_or(AddressFields{});
    const std::variant<AssignmentRequest, InputRefusal> read =
        ReadAssignmentRequest(typedSerialNumber, fields, intervalMs, timeout);
    if (const InputRefusal* refusal = std::get_if<InputRefusal>(&read)) {
        input.refusal = RefusalMessage(*refusal);
        return input;
    }
    input.request = std::get<AssignmentRequest>(read);
    input.serialNumber = input.request->device.ToSerialNumber();
    input.address = input.request->address.ToText();
    return input;
}

int Set(const CliServices& services, const CommandLine& line, std::ostream& out, std::ostream& err) {
    LogScope log("AddrixCli::Set");
    CheckedInput input =
        CheckSetInput(line.serialNumber, line.address, line.intervalMs, std::chrono::seconds(line.timeoutSeconds));
    if (input.refusal) {
        log.Trace("Format error in data fields");
        err << *input.refusal << "\n";
        return kExitInvalidInput;
    }
    if (!HasNetworkRights(services.network, line, true, err)) return kExitToolFailure;
    const std::string& serial = input.serialNumber;
    const std::string& address = input.address;
    log.Trace("Set device '%s' to ip address '%s'", serial.c_str(), address.c_str());

    // A batch of one, run by the same supervisor. The watcher comes first:
    // the job's worker must inherit the blocked signals.
    BatchRun run({DeviceListRow{0, *input.request, {}}}, {1, true}, services.Job());
    SignalWatcher signals([&run](int signal) { run.Interrupt(signal); });
    // A program that runs set as its helper stops it by closing the pipe,
    // and so does its own end, however it comes.
    std::optional<InputEndWatch> inputEnd;
    if (line.stopOnInputEnd) inputEnd.emplace([&run] { run.Interrupt(kHangUpSignal); });
    SetOutput output(log, line.json, out, err, [&run] { return run.InterruptingSignal(); });
    bool allStopped = true;
    run.Run(output, allStopped);
    return output.ExitStatus();
}

namespace {

// The device list, or its errors written to `err`.
std::optional<std::vector<DeviceListRow>> ReadCheckedList(const CommandLine& line, std::istream& in, std::ostream& err) {
    std::ifstream file;
    if (line.listFile != "-") {
        file.open(line.listFile);
        if (!file) {
            err << "addrix-cli: cannot read " << line.listFile << "\n";
            return std::nullopt;
        }
    }
    DeviceList list = ReadDeviceList(line.listFile == "-" ? in : file, line.intervalMs,
                                     std::chrono::seconds(line.timeoutSeconds));
    const std::string name = line.listFile == "-" ? "standard input" : line.listFile;
    for (const DeviceListError& error : list.errors) {
        err << name;
        if (error.line != 0) err << ":" << error.line;
        err << ": " << error.message << "\n";
    }
    if (!list.errors.empty()) return std::nullopt;
    return std::move(list.rows);
}

}  // namespace

int Batch(const CliServices& services, const CommandLine& line, std::istream& in, std::ostream& out, std::ostream& err, bool outIsTerminal) {
    LogScope log("AddrixCli::Batch");
    std::optional<std::vector<DeviceListRow>> rows = ReadCheckedList(line, in, err);
    if (!rows) return kExitInvalidInput;
    if (!HasNetworkRights(services.network, line, true, err)) return kExitToolFailure;
    // The report's file is made once nothing else can refuse the run, so
    // that a refused run leaves none, and before anything starts, so that a
    // wrong path stops the batch while nothing has been done yet.
    std::optional<ReportFile> report;
    if (!line.reportFile.empty()) {
        report.emplace(line.reportFile);
        if (!report->Write({}, 0)) {
            err << "addrix-cli: cannot write " << line.reportFile << "\n";
            return kExitInvalidInput;
        }
    }
    log.Trace("%zu devices, %u at once", rows->size(), line.parallel);

    const std::optional<std::string> unseen = WhyDevicesCannotBeSeen(services.network);
    if (unseen) err << CannotSeeText(*unseen) << "\n";
    BatchRun run(std::move(*rows), {line.parallel, !unseen.has_value()}, services.Job());
    // The watcher comes first: the jobs' workers must inherit the blocked signals.
    SignalWatcher signals([&run](int signal) { run.Interrupt(signal); });
    const ProgressStyle style = line.json ? ProgressStyle::Json
                                : outIsTerminal ? ProgressStyle::Terminal
                                                : ProgressStyle::Lines;
    std::unique_ptr<BatchProgress> progress = MakeProgress(style, out, [&run] { return run.InterruptingSignal(); });
    // Each finished device's row is in the report at once, so that a batch
    // killed on the way leaves what it did.
    bool reportWritten = true;
    if (report) progress = WithReport(std::move(progress), *report, [&run] { return run.InterruptingSignal(); },
                                      reportWritten);
    bool allStopped = true;
    const std::vector<DeviceState> devices = run.Run(*progress, allStopped);
    const int signal = run.InterruptingSignal();
    if (!allStopped) log.Error("A job did not stop within %u ms; its neighbour entry may remain",
                               static_cast<unsigned>(kStopWaitMs));

    if (!line.json) WriteSummary(out, devices);
    if (report && !report->Write(devices, signal)) reportWritten = false;
    int status = kExitDone;
    for (const DeviceState& device : devices)
        status = MoreSerious(status, ExitStatusFor(device.outcome.value_or(Outcome::Failed), signal));
    if (!reportWritten) {
        err << "addrix-cli: could not write " << line.reportFile << "\n";
        status = MoreSerious(status, kExitToolFailure);
    }
    return status;
}

int Home(const CliServices& services, const CommandLine& line, std::ostream& out, std::ostream& err) {
    LogScope log("AddrixCli::Home");
    const std::optional<AddressFields> fields = AddressFieldsFromText(line.address);
    if (!fields) {
        err << StoredText(kIdsInvalidAddress) << "\n";
        return kExitInvalidInput;
    }
    const std::string address = AddressFieldsText(*fields);
    // An address no device can have (0.0.0.0, a broadcast, a multicast
    // group, a number out of range) is refused as the dialog's address check
    // refuses it.
    if (!AddressFieldsInRange(*fields) || !IsSingleHostAddress(address.c_str())) {
        err << AddressMessage(kIdsAddressNotValid, address) << "\n";
        return kExitInvalidInput;
    }
    if (!HasNetworkRights(services.network, line, false, err)) return kExitToolFailure;

    const std::optional<std::string> url = FindHomePage(log, address, [&services](const std::string& text) {
        return DeviceAnswersForHomePage(services.network, services.clock, services.hostNames, text.c_str());
    });
    if (!url) {
        if (line.json) {
            out << HomeJson(address, false, kExitNoDevice) << std::endl;
        } else {
            out << AddressMessage(kIdsNoDeviceAtAddress, address) << std::endl;
        }
        return kExitNoDevice;
    }
    if (!line.json) out << *url << std::endl;
    int status = kExitDone;
    // The browser gets none of this program's rights, whatever it inherits.
    if (line.openBrowser && !services.programs.DropNetworkRights()) {
        log.Error("Could not give up the network rights before launching the browser");
        err << StoredText(kIdsBrowserNotLaunched) << "\n";
        status = kExitToolFailure;
    } else if (line.openBrowser && !services.programs.OpenUrl(*url)) {
        log.Error("Could not launch web browser");
        err << StoredText(kIdsBrowserNotLaunched) << "\n";
        status = kExitToolFailure;
    }
    if (line.json) out << HomeJson(address, true, status) << std::endl;
    return status;
}

int Clean(const CliServices& services, const CommandLine& line, std::ostream& out, std::ostream& err) {
    LogScope log("AddrixCli::Clean");
    Network& network = services.network;
    // Only the neighbour table is changed: no echo is sent.
    NetworkRights rights = network.GetNetworkRights();
    rights.canSendEcho = true;
    const std::string warning = NetworkRightsWarning(rights, true, line.program);
    if (!warning.empty()) {
        err << warning << "\n";
        return kExitToolFailure;
    }
    int status = kExitDone;
    for (const OwnNeighbourEntry& entry : network.ListOwnNeighbours()) {
        const std::string address = entry.address.ToText();
        const std::string mac = entry.mac.ToText();
        // A run holds its address's lock for its whole life, and the kernel
        // frees it when the run dies: a lock that can be taken means that
        // no run owns the entry. Held while the entry goes, so that no run
        // can start on the address meanwhile.
        std::unique_ptr<AddressLock> lock = network.LockAddress(entry.address);
        if (!lock && LastSystemError() != 0) {
            // Not held: the lock itself is out of reach, so whether a run
            // owns the entry cannot be told; it stays.
            const uint32_t code = LastSystemError();
            log.Error("Could not take the lock of '%s', error %u; keeping its entry", address.c_str(),
                      static_cast<unsigned>(code));
            err << "addrix-cli: cannot take the lock of " << address << ", so its entry stays: "
                << RefusalReason(code, services.system, network, services.programs) << "\n";
            status = kExitToolFailure;
            continue;
        }
        if (!lock) {
            log.Trace("Keeping entry '%s' for '%s' on '%s', its run is alive", address.c_str(), mac.c_str(),
                      entry.interfaceName.c_str());
            continue;
        }
        log.Trace("Removing orphaned entry '%s' for '%s' on '%s'", address.c_str(), mac.c_str(),
                  entry.interfaceName.c_str());
        if (!network.RemoveNeighbour(entry.address)) {
            log.Error("Could not remove the entry '%s' for '%s' on '%s'", address.c_str(), mac.c_str(),
                      entry.interfaceName.c_str());
            err << "addrix-cli: could not remove " << address << " lladdr " << mac << " dev " << entry.interfaceName
                << "\n";
            status = kExitToolFailure;
            continue;
        }
        out << "removed " << address << " lladdr " << mac << " dev " << entry.interfaceName << std::endl;
    }
    return status;
}

int Version(Programs& programs, std::ostream& out) {
    // The About box's text line as its templates hold it, with the same
    // macros applied: the application's, then VERSION.
    std::string line = "APP_NAME VERSION";
    MacroList macros;
    AddApplicationMacros(macros);
    macros.Append("VERSION", GetFileVersionText(programs));
    ApplyMacros(line, macros);
    out << line << std::endl;
    return kExitDone;
}

}  // namespace AddrixCli
