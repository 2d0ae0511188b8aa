// One attempt to give a device, named by its serial number (its MAC
// address), an IPv4 address: on its own worker thread it takes the address
// for this run, checks that the address is free (echo and ARP), adds a static
// neighbour entry, pings until the device answers or the job is cancelled,
// removes the entry and tells its listeners.
//
// Create it on the heap, AddListener, Set; later Cancel and WaitForStoped if
// giving up, then RemoveListener and Destroy. AssignmentJob does all of this
// for the front ends.
#pragma once

#include "assign/JobServices.h"
#include "assign/SetIPNotifier.h"
#include "assign/Thread.h"
#include "platform/Network.h"
#include "values/AssignmentRequest.h"
#include "values/IPv4Address.h"
#include "values/MacAddress.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// What a job is doing before its outcome, for progress displays.
enum class SetIPStage {
    Checking,           // taking the address and checking that it is free
    WaitingForDevice,   // the entry is set; pinging until the device answers
    WaitingForNetwork,  // no route to the address: nothing is sent until it returns
};

// Why a job reported Failed: the message to show in place of the plain
// failure (213, or a check that could not run) and, where the system gave
// one, the reason it refused, to be told after it.
struct SetIPFailure {
    unsigned messageId = 0;
    std::string reason;
};

// What the network did to a job while it waited for its device.
struct SetIPNetworkReport {
    uint32_t missingMs = 0;    // how long there was no route to the address
    unsigned restoredEntries = 0;  // how often its entry was put back
};

class SetIP : public SetIPNotifier, public Thread {
public:
    // Every call the job makes into the system goes through `services`,
    // which must outlive the worker.
    explicit SetIP(const JobServices& services);
    ~SetIP() override = default;

    // Each echo request waits this long for its answer.
    static constexpr uint32_t kEchoWindowMs = AssignmentRequest::kEchoWindowMs;

    // Reads the two texts once, stores the request and starts the worker;
    // blocks until it has begun. A worker that cannot be started is reported
    // as Failed at once, on the calling thread. While it waits for the
    // device, the job sends the next echo request every `intervalMs` (up to
    // kEchoWindowMs): with a shorter interval the requests overlap, each
    // still waiting its whole window, and an answer to any of them counts.
    void Set(const std::string& serialNumber, const std::string& address, uint32_t intervalMs = kEchoWindowMs);
    // The same for a request already read from the user's texts; its
    // time-out is the caller's to keep.
    void Set(const AssignmentRequest& request);
    // Called on the worker as the job moves to a new stage. Replacing it
    // waits for a call in progress, so that after SetStageCallback(nullptr)
    // the old one is never called again.
    void SetStageCallback(std::function<void(SetIPStage)> callback);
    // Asks the job to stop; the probe in flight ends at once. Returns at once.
    void Cancel();
    // Whether the job has found the address free and pings the device
    // through its neighbour entry, waiting for it to restart.
    bool WaitingForDevice() const { return waitingForDevice; }
    // Why it failed; valid once it has reported Failed.
    const SetIPFailure& Failure() const { return failure_; }
    SetIPNetworkReport NetworkReport() const { return {networkMissingMs_, restoredEntries_}; }

    // The serial number as XX-XX-XX-XX-XX-XX, characters copied unchanged;
    // missing characters are left out, the separators are always written.
    static std::string FormatMacAddress(const std::string& serialNumber);

protected:
    int32_t Run(uintptr_t param) override;
    // Up to `count` test pings through `echo` while the job runs; true at
    // the first answer.
    bool MultiPing(EchoSeries& echo, IPv4Address address, int count);

private:
    enum class ProbeVerdict { Free, InUse, Cancelled, NotSent };

    // Removes a tagged entry for the address that no live run owns: with the
    // address lock held, any such entry was left by a run that died.
    void RemoveOrphanedEntry(IPv4Address address);
    // The ARP probe: any answer from a MAC other than the device's means the
    // address is taken.
    ProbeVerdict ProbeWithArp(IPv4Address address, const MacAddress& device);
    // The assignment pings through `echo` until the device answers or the
    // job is cancelled: one at a time, each taking its window, or, with a
    // shorter interval, one every interval, overlapping. True when the
    // device answered.
    bool PingUntilAnswered(EchoSeries& echo, IPv4Address address);
    // Before each assignment request: while there is no route to the address
    // nothing is sent; once there is, an entry that has gone is put back.
    // False when the job was cancelled meanwhile.
    bool HoldEntry(IPv4Address address);
    void Fail(unsigned messageId, std::string reason = {});
    // Fails naming someone else's entry for the address, which stays as it is.
    void FailForForeignEntry(const ForeignNeighbourEntry& entry);
    bool PingOverlapping(EchoSeries& echo, IPv4Address address);
    // Stores what every Set shares and starts the worker.
    void Begin(uint32_t intervalMs);
    void EnterStage(SetIPStage stage);

    JobServices services_;
    // The texts of the log lines: the MAC as XX-XX-XX-XX-XX-XX and the
    // address as given.
    std::string macText;
    std::string addressText;
    std::optional<MacAddress> mac_;
    // Known once the address text has been read as a number; a host name
    // is looked up by the worker.
    std::optional<IPv4Address> address_;
    std::mutex stageMutex_;
    std::function<void(SetIPStage)> onStage_;
    uint32_t intervalMs_ = kEchoWindowMs;
    // Made by Set before the worker starts; fired by Cancel.
    std::unique_ptr<CancelEvent> cancel_;
    // The job's one channel to the neighbour table, opened by Run once it
    // holds the address; every entry it sets, checks or removes goes through it.
    std::unique_ptr<NeighbourSession> neighbours_;
    std::atomic<bool> running{false};
    std::atomic<bool> waitingForDevice{false};
    SetIPFailure failure_;
    std::atomic<uint32_t> networkMissingMs_{0};
    std::atomic<unsigned> restoredEntries_{0};
};
