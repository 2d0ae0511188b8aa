/*
 * Assigns an IP address to one device through a static neighbour entry, on a worker thread. Set
 * records the device and the address, and Begin starts the worker. Its Run checks its inputs,
 * takes the address lock, removes this tool's leftover entry and refuses someone else's. It then
 * test-pings and ARP-probes the address, adds the entry, pings until the device answers, and
 * removes the entry again. Outcomes reach listeners through NotifyListeners, and stages through
 * the callback guarded by stageMutex_. Cancel, from another thread, clears running and fires
 * cancel_, which the run's loops and waits watch.
 */
#include "assign/SetIP.h"

#include "net/IpAddress.h"
#include "net/NetworkRightsWarning.h"
#include "net/Zorvel.h"
#include "support/Format.h"
#include "support/Log.h"
#include "support/Macros.h"
#include "support/StringIds.h"
#include "support/SystemServices.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace {

// Any answer to one of these pings means the address is in use; each ping waits up to one echo
// window.
constexpr int kTestPings = 5;
constexpr uint32_t kEchoTimeoutMs = SetIP::kEchoWindowMs;
constexpr uint16_t kTestPayloadSize = 0;
// The assignment pings cycle through these payload sizes.
constexpr uint16_t kAssignmentPayloadSizes[] = {0, 408, 479};
// While the network is gone, how often the job looks whether it is back.
constexpr uint32_t kNetworkPollMs = 50;

// The entry as a person finds it again in the system's own tools: address,
// MAC, interface and what makes it someone else's.
std::string ForeignEntryText(const ForeignNeighbourEntry& entry) {
    const std::string mac = entry.mac ? entry.mac->ToText() : std::string("no MAC");
    return FormatText("%s at %s on %s (%s)", entry.address.ToText().c_str(), mac.c_str(), entry.interfaceName.c_str(),
                      entry.kind.c_str());
}

}  // namespace

SetIP::SetIP(const JobServices& services) : Thread(services.threads), services_(services) {}

void SetIP::Set(const std::string& serialNumber, const std::string& address, uint32_t intervalMs) {
    LogScope log("SetIP::Set");
    log.Trace("Set '%s', to '%s'", serialNumber.c_str(), address.c_str());
    // For example, "0011223344AB" gives "00-11-22-33-44-AB". A short serial such as "0011" gives
    // "00-11----", because each start is clamped to the string's end.
    macText = FormatMacAddress(serialNumber);
    addressText = address;
    mac_ = MacAddress::FromSerialNumber(serialNumber.c_str());
    // Only a numeric address is parsed here; a host name leaves address_ empty, and Run looks it
    // up on the worker through hostNames.
    if (IsNumericAddress(address.c_str())) address_ = IPv4Address(IpAddress(address.c_str(), 0).GetAddress());
    Begin(intervalMs);
}

void SetIP::Set(const AssignmentRequest& request) {
    LogScope log("SetIP::Set");
    macText = request.device.ToText();
    addressText = request.address.ToText();
    log.Trace("Set '%s', to '%s'", request.device.ToSerialNumber().c_str(), addressText.c_str());
    mac_ = request.device;
    address_ = request.address;
    Begin(request.intervalMs);
}

void SetIP::Begin(uint32_t intervalMs) {
    // For example, 0 becomes 1 ms. Anything above kEchoWindowMs becomes the window itself, which
    // selects the one-at-a-time path in PingUntilAnswered.
    intervalMs_ = std::clamp<uint32_t>(intervalMs, 1, kEchoWindowMs);
    cancel_ = services_.network.CreateCancelEvent();
    // The cancel event and running are set before the worker starts, because Run fails without
    // cancel_ and its loops stop once running is false.
    running = true;
    // Without a worker no outcome would ever arrive.
    if (!Start(0)) Fail(kIdsNeighbourEntryFailed);
}

void SetIP::SetStageCallback(std::function<void(SetIPStage)> callback) {
    // EnterStage calls the callback under this mutex, so once SetStageCallback(nullptr) returns,
    // no stage report is still running in the old callback.
    std::lock_guard<std::mutex> lock(stageMutex_);
    onStage_ = std::move(callback);
}

void SetIP::EnterStage(SetIPStage stage) {
    std::lock_guard<std::mutex> lock(stageMutex_);
    if (onStage_) onStage_(stage);
}

void SetIP::Cancel() {
    GlobalLogScope.Trace("SetIP::Cancel - Cancel");
    // running is cleared before the event fires, so a wait woken by it finds the job stopped;
    // before Begin there is no event, and only the flag changes.
    running = false;
    if (cancel_) cancel_->Fire();
}

std::string SetIP::FormatMacAddress(const std::string& serialNumber) {
    std::string mac;
    for (size_t pair = 0; pair < 6; ++pair) {
        if (pair > 0) mac += '-';
        mac += serialNumber.substr(std::min(pair * 2, serialNumber.size()), 2);
    }
    return mac;
}

bool SetIP::MultiPing(EchoSeries& echo, IPv4Address address, int count) {
    LogScope log("SetIP::MultiPing");
    const std::string text = address.ToText();
    // Stops at the first answer, after count unanswered pings, or once cancelled.
    for (int attempt = 0; attempt < count && running; ++attempt) {
        log.Debug("Ping '%s'", text.c_str());
        if (Zorvel::Ping(echo, services_.clock, address, kEchoTimeoutMs, kTestPayloadSize, cancel_.get())) {
            log.Trace("'%s' exists", text.c_str());
            return true;
        }
    }
    log.Trace("No response for '%s'", text.c_str());
    return false;
}

void SetIP::RemoveOrphanedEntry(IPv4Address address) {
    LogScope log("SetIP::RemoveOrphanedEntry");
    // Only an entry this tool set is removed, and this happens before the test pings and the probe
    // run.
    const std::optional<OwnNeighbourEntry> entry = neighbours_->FindOwn(address);
    if (!entry) return;
    log.Trace("Removing orphaned entry '%s' for '%s' on '%s'", address.ToText().c_str(), entry->mac.ToText().c_str(),
              entry->interfaceName.c_str());
    Zorvel::ArpDel(*neighbours_, address);
}

SetIP::ProbeVerdict SetIP::ProbeWithArp(IPv4Address address, const MacAddress& device) {
    LogScope log("SetIP::ProbeWithArp");
    const ArpProbeResult probe = Zorvel::ArpProbe(services_.network, address, cancel_.get());
    // A cancel during the probe wins over any answers the probe gathered.
    if (probe.status == ArpProbeResult::Status::Cancelled || !running) return ProbeVerdict::Cancelled;
    if (probe.status == ArpProbeResult::Status::NotSent) return ProbeVerdict::NotSent;
    // For example, answers from the device alone give Free, as do no answers; any other MAC among
    // them gives InUse.
    ProbeVerdict verdict = ProbeVerdict::Free;
    for (const MacAddress& answer : probe.answers) {
        if (answer == device) {
            log.Trace("Device '%s' already answers for '%s'", answer.ToText().c_str(), address.ToText().c_str());
        } else {
            log.Trace("'%s' answers for '%s'", answer.ToText().c_str(), address.ToText().c_str());
            verdict = ProbeVerdict::InUse;
        }
    }
    return verdict;
}

void SetIP::FailForForeignEntry(const ForeignNeighbourEntry& entry) {
    LogScope log("SetIP::FailForForeignEntry");
    const std::string text = ForeignEntryText(entry);
    log.Error("The entry for '%s' is not ours: '%s', left as it is", addressText.c_str(), text.c_str());
    // The entry is left untouched, and the reason names it so the user can find it in the system's
    // own tools.
    Fail(kIdsNeighbourEntryFailed, LoadTextWithMacros(kIdsNeighbourEntryForeign, "IPADDRESS=%s;ENTRY=%s",
                                                      addressText.c_str(), text.c_str()));
}

void SetIP::Fail(unsigned messageId, std::string reason) {
    // Stored before notifying, so a listener that reads Failure() in its handler sees this
    // failure.
    failure_ = {messageId, std::move(reason)};
    NotifyListeners(SetIPEvent::Failed);
}

bool SetIP::HoldEntry(IPv4Address address) {
    LogScope log("SetIP::HoldEntry");
    TickClock& clock = services_.clock;
    NeighbourCheck check = neighbours_->Check(address, *mac_);
    if (check == NeighbourCheck::NoRoute) {
        log.Trace("No route to '%s', waiting for the network", addressText.c_str());
        EnterStage(SetIPStage::WaitingForNetwork);
        // Tick differences use unsigned arithmetic, so an outage across a wrap of the 32-bit
        // counter is still measured correctly.
        const uint32_t since = clock.GetTickCount();
        while (running && check == NeighbourCheck::NoRoute) {
            // Each wait ends early when cancel_ fires; otherwise the route is checked again every
            // kNetworkPollMs.
            cancel_->WaitFor(kNetworkPollMs);
            check = neighbours_->Check(address, *mac_);
        }
        const uint32_t missingMs = clock.GetTickCount() - since;
        // Added even when the wait ended by a cancel, and summed over every outage of the run.
        networkMissingMs_ += missingMs;
        if (!running) return false;
        log.Trace("Route to '%s' back after %u ms", addressText.c_str(), static_cast<unsigned>(missingMs));
        EnterStage(SetIPStage::WaitingForDevice);
    }
    if (check == NeighbourCheck::Missing) {
        log.Trace("Entry for '%s' is gone, setting it again", addressText.c_str());
        std::optional<ForeignNeighbourEntry> foreign;
        // An entry that vanished is put back. A refusal is ignored here, and the next call checks
        // again; only successful restores are counted.
        if (Zorvel::ArpAdd(*neighbours_, address, *mac_, foreign)) ++restoredEntries_;
    }
    return running;
}

bool SetIP::PingUntilAnswered(EchoSeries& echo, IPv4Address address) {
    // With an interval shorter than an echo window, requests must overlap; otherwise each ping
    // waits its full window and the next goes out at once.
    if (intervalMs_ < kEchoTimeoutMs) return PingOverlapping(echo, address);
    for (size_t attempt = 0; running && HoldEntry(address); ++attempt) {
        // For example, attempts 0, 1, 2 and 3 use the array's entries 0, 1, 2 and then 0 again.
        const uint16_t payloadSize = kAssignmentPayloadSizes[attempt % std::size(kAssignmentPayloadSizes)];
        if (Zorvel::Ping(echo, services_.clock, address, kEchoTimeoutMs, payloadSize, cancel_.get())) return true;
    }
    return false;
}

bool SetIP::PingOverlapping(EchoSeries& echo, IPv4Address address) {
    TickClock& clock = services_.clock;
    // One request every interval; between them the job listens for the
    // answer to any request still in its window.
    for (size_t attempt = 0; running && HoldEntry(address); ++attempt) {
        const uint16_t payloadSize = kAssignmentPayloadSizes[attempt % std::size(kAssignmentPayloadSizes)];
        const uint32_t sentTick = clock.GetTickCount();
        Zorvel::PingInSeries(echo, address, kEchoTimeoutMs, payloadSize);
        // For example, with an interval of 200 ms, 50 ms after sending this gives 150, and 250 ms
        // after gives 0, because the min keeps the unsigned subtraction from wrapping.
        auto restOfInterval = [&] { return intervalMs_ - std::min(intervalMs_, clock.GetTickCount() - sentTick); };
        // An answer to this request, or to any earlier one still in its window, ends the loop with
        // success.
        if (echo.AwaitReply(restOfInterval(), cancel_.get())) return true;
        // The wait ends early when no request is left waiting: the rest of
        // the interval is quiet.
        if (running) cancel_->WaitFor(restOfInterval());
    }
    return false;
}

int32_t SetIP::Run(uintptr_t) {
    LogScope log("SetIP::Run");
    const char* address = addressText.c_str();
    const char* mac = macText.c_str();

    log.Trace("Test ip address '%s'", address);
    // Either way the result is in network order; a host name is resolved here, on the worker.
    const uint32_t resolved = address_ ? address_->GetNetworkOrder() : IpAddress::FromText(services_.hostNames, address).GetAddress();
    if (resolved == IpAddress::kNone || resolved == IpAddress::kUnresolved) {
        log.Error("Failed do get address");
        Fail(kIdsNeighbourEntryFailed);
        return 0;
    }
    if (!mac_ || !mac_->IsDevice()) {
        log.Error("'%s' is not the address of a single device", mac);
        Fail(kIdsNeighbourEntryFailed);
        return 0;
    }
    if (!cancel_) {
        log.Error("No cancel event for the job");
        Fail(kIdsNeighbourEntryFailed);
        return 0;
    }
    const IPv4Address target(resolved);

    // Held for the whole run: no other run probes, sets or removes an entry
    // for this address meanwhile.
    const std::unique_ptr<AddressLock> lock = services_.network.LockAddress(target);
    // The lock lives until Run returns, so it also covers the final removal of the entry.
    if (!lock) {
        // A lock that could not be had at all says nothing of other runs.
        const uint32_t error = LastSystemError();
        // A failure with a system error is a refusal, reported as Failed with its reason; without
        // one, the address is taken to be held by another run.
        if (error != 0) {
            log.Error("Cannot lock address '%s', error %u", address, static_cast<unsigned>(error));
            Fail(kIdsNeighbourEntryFailed, RefusalReason(error, services_.system, services_.network, services_.programs));
            return 0;
        }
        log.Error("Address '%s' is held by another run, cannot use address", address);
        NotifyListeners(SetIPEvent::AddressHeld);
        return 0;
    }
    // One channel to the neighbour table for the whole run.
    neighbours_ = services_.network.OpenNeighbourSession();
    if (!neighbours_) {
        log.Error("No access to the neighbour table for '%s'", address);
        Fail(kIdsNeighbourEntryFailed);
        return 0;
    }
    RemoveOrphanedEntry(target);
    // Someone else's entry would refuse ours: nothing to check or wait for.
    if (const std::optional<ForeignNeighbourEntry> foreign = neighbours_->FindForeign(target)) {
        FailForForeignEntry(*foreign);
        return 0;
    }

    // Every echo request of the run, the test pings and the assignment
    // pings at any interval, goes through this one socket. Unanswered pings
    // prove nothing where none could be sent.
    const std::unique_ptr<EchoSeries> echo = services_.network.OpenEchoSeries(resolved);
    if (!echo) {
        log.Error("Cannot send echo requests, cannot check address '%s'", address);
        Fail(kIdsEchoNotPossible);
        return 0;
    }
    // Any answer before the entry exists means another host has the address, so the run reports
    // InUse and changes nothing.
    if (MultiPing(*echo, target, kTestPings)) {
        log.Error("Address '%s' is already in use, cannot use address", address);
        NotifyListeners(SetIPEvent::InUse);
        return 0;
    }
    // A cancel during the test pings skips the probe.
    const ProbeVerdict verdict = running ? ProbeWithArp(target, *mac_) : ProbeVerdict::Cancelled;
    if (verdict == ProbeVerdict::InUse) {
        log.Error("Address '%s' is already in use, cannot use address", address);
        NotifyListeners(SetIPEvent::InUse);
        return 0;
    }
    // An interrupted check proves nothing: no entry is added.
    if (verdict == ProbeVerdict::Cancelled) {
        log.Trace("Done");
        return 0;
    }
    // Nor does a probe that never went out: the address is not known to be free.
    if (verdict == ProbeVerdict::NotSent) {
        log.Error("The ARP probe for '%s' could not be sent, cannot use address", address);
        Fail(kIdsProbeNotSent);
        return 0;
    }

    log.Trace("Address '%s' is available, set '%s' to this address", address, mac);
    std::optional<ForeignNeighbourEntry> foreign;
    if (!Zorvel::ArpAdd(*neighbours_, target, *mac_, foreign)) {
        // Read at once, before logging or other calls can change it.
        const uint32_t error = LastSystemError();
        if (foreign) {
            // ArpAdd fills foreign when someone else's entry refused ours; otherwise the system
            // error, if any, gives the reason.
            FailForForeignEntry(*foreign);
        } else {
            Fail(kIdsNeighbourEntryFailed, error != 0 ? RefusalReason(error, services_.system, services_.network, services_.programs) : std::string());
        }
        log.Trace("Done");
        return 0;
    }
    waitingForDevice = true;
    EnterStage(SetIPStage::WaitingForDevice);

    // HoldEntry returns running, so this is false only after a cancel, and then no outcome is
    // reported here.
    if (PingUntilAnswered(*echo, target)) {
        log.Trace("IPSet device '%s' is set to '%s'", mac, address);
        running = false;
        NotifyListeners(SetIPEvent::Success);
    }

    // Reached after success or a cancel, still under the address lock; the entry is removed in
    // both cases.
    Zorvel::ArpDel(*neighbours_, target);
    log.Trace("Done");
    return 0;
}
