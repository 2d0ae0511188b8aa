/*
 * Implements a platform for tests in which each system call is answered from public fields or
 * optional hooks that the test sets. Each call worth checking is appended to a record under one
 * mutex, and the accessor methods copy those records out. Helper objects handed to callers (cancel
 * events, echo series, address locks, neighbour sessions) keep a reference to the platform and
 * report back through it, so the platform must outlive them. Frames come from a separate shared
 * feed that listeners read by position. ClearRecords empties the records between phases of a test
 * without touching the configured answers.
 */
#include "platform/fake/FakePlatform.h"

#include "support/StringTable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Kept per thread, as a system's last error is, so each test thread sees only the codes its own
// calls set.
thread_local uint32_t fakeLastError = 0;

class FakeCancelEvent : public CancelEvent {
public:
    explicit FakeCancelEvent(FakePlatform& platform) : platform_(platform) {}
    void Fire() override { fired_ = true; }
    bool IsFired() const override { return fired_; }
    // Returns at once with the current state instead of waiting; the requested time is only
    // recorded, so the test sees each wait the caller asked for.
    bool WaitFor(uint32_t timeoutMs) override {
        platform_.RecordWait(timeoutMs);
        return fired_;
    }

private:
    FakePlatform& platform_;
    // Atomic, so that Fire on one thread and IsFired on another do not race.
    std::atomic<bool> fired_{false};
};

// Each request is one recorded echo call, answered (or not) by `onEcho` at
// once. A wait reports an answer it holds; otherwise it ends at once, as a
// real one does when every request was refused by an ICMP error, so that the
// caller's own pacing is what the records show.
class FakeEchoSeries : public EchoSeries {
public:
    FakeEchoSeries(FakePlatform& platform, uint32_t address) : platform_(platform), address_(address) {}

    bool Send(size_t payloadSize, uint32_t windowMs) override {
        // Once any request is answered, every later AwaitReply reports an answer; Send itself
        // always succeeds, whether or not onEcho answered.
        if (platform_.SendEcho(address_, payloadSize, windowMs, nullptr)) answered_ = true;
        return true;
    }

    bool AwaitReply(uint32_t, CancelEvent*) override { return answered_; }

private:
    FakePlatform& platform_;
    uint32_t address_;
    bool answered_ = false;
};

class FakeAddressLock : public AddressLock {
public:
    FakeAddressLock(FakePlatform& platform, uint32_t address) : platform_(platform), address_(address) {}
    // Releasing the lock removes the address from the platform's set, so LockAddress can hand it
    // out again.
    ~FakeAddressLock() override { platform_.Unlock(address_); }

private:
    FakePlatform& platform_;
    uint32_t address_;
};

class FakeFrameListener : public FrameListener {
public:
    explicit FakeFrameListener(std::shared_ptr<FakeFrameFeed> feed, size_t position)
        : feed_(std::move(feed)), position_(position) {}
    Status Receive(std::vector<uint8_t>& frame, std::string& interfaceName, uint32_t timeoutMs,
                   CancelEvent* cancel) override {
        return feed_->Next(position_, frame, interfaceName, timeoutMs, cancel);
    }

private:
    std::shared_ptr<FakeFrameFeed> feed_;
    size_t position_;
};

}  // namespace

void FakeFrameFeed::Push(std::vector<uint8_t> frame, std::string interfaceName) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frames_.emplace_back(std::move(frame), std::move(interfaceName));
    }
    pushed_.notify_all();
}

std::unique_ptr<FrameListener> FakeFrameFeed::MakeListener() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The listener starts at the current end of the feed, so it sees only frames pushed after it
    // was made: with three frames queued it starts at position 3 and first receives the fourth.
    return std::make_unique<FakeFrameListener>(shared_from_this(), frames_.size());
}

FrameListener::Status FakeFrameFeed::Next(size_t& position, std::vector<uint8_t>& frame, std::string& interfaceName,
                                          uint32_t timeoutMs, CancelEvent* cancel) {
    // The fake's cancel events wake nobody: the wait looks at them often.
    constexpr auto kSlice = std::chrono::milliseconds(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // A fired cancel wins over frames that are already queued.
        if (cancel && cancel->IsFired()) return FrameListener::Status::Cancelled;
        if (position < frames_.size()) {
            frame = frames_[position].first;
            interfaceName = frames_[position].second;
            // Frames are never removed and each listener advances only its own position, so
            // several listeners each see every frame from where they started.
            ++position;
            return FrameListener::Status::Frame;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return FrameListener::Status::TimedOut;
        // Waits for a push, but never longer than one slice, so a fired cancel event is noticed
        // within about 10 ms and the deadline still holds.
        pushed_.wait_until(lock, std::min(deadline, now + kSlice));
    }
}

std::vector<std::string> FakePlatform::DebugLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return debugLines_;
}

std::vector<FakePlatform::EchoCall> FakePlatform::EchoCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return echoCalls_;
}

std::vector<std::string> FakePlatform::ArpCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return arpCalls_;
}

std::vector<IPv4Address> FakePlatform::ArpProbes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return arpProbes_;
}

std::vector<uint32_t> FakePlatform::Waits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waits_;
}

std::vector<OwnNeighbourEntry> FakePlatform::OwnNeighbours() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ownNeighbours_;
}

void FakePlatform::SetOwnNeighbours(std::vector<OwnNeighbourEntry> entries) {
    std::lock_guard<std::mutex> lock(mutex_);
    ownNeighbours_ = std::move(entries);
}

std::set<uint32_t> FakePlatform::LockedAddresses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return locked_;
}

void FakePlatform::RecordWait(uint32_t milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    waits_.push_back(milliseconds);
}

void FakePlatform::Unlock(uint32_t address) {
    std::lock_guard<std::mutex> lock(mutex_);
    locked_.erase(address);
}

std::vector<std::string> FakePlatform::OpenedUrls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return openedUrls_;
}

std::vector<std::string> FakePlatform::LookedUpNames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lookedUpNames_;
}

int FakePlatform::OsVersionQueries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return osVersionQueries_;
}

int FakePlatform::AdapterQueries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return adapterQueries_;
}

int FakePlatform::EchoSeriesOpened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return echoSeriesOpened_;
}

// Clears what was recorded, including a partial debug line, but not the configured answers, the
// locked addresses, the own neighbours or the count of neighbour sessions.
void FakePlatform::ClearRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    pendingDebug_.clear();
    debugLines_.clear();
    echoCalls_.clear();
    arpCalls_.clear();
    arpProbes_.clear();
    waits_.clear();
    openedUrls_.clear();
    lookedUpNames_.clear();
    osVersionQueries_ = 0;
    adapterQueries_ = 0;
    echoSeriesOpened_ = 0;
}

// Debug text is split into lines at each '\n', and a trailing piece without a break waits in
// pendingDebug_ for the next call: writing "a\nb" and then "c\n" records "a" and then "bc".
void FakePlatform::WriteDebugString(const char* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    pendingDebug_ += text;
    size_t end;
    while ((end = pendingDebug_.find('\n')) != std::string::npos) {
        debugLines_.push_back(pendingDebug_.substr(0, end));
        pendingDebug_.erase(0, end + 1);
    }
}

uint32_t FakePlatform::GetLastError() { return fakeLastError; }

void FakePlatform::SetLastError(uint32_t code) { fakeLastError = code; }

// Only the one configured code counts as a missing right.
bool FakePlatform::IsPermissionError(uint32_t code) { return code == kPermissionError; }

std::optional<std::string> FakePlatform::GetErrorMessage(uint32_t code) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = errorMessages.find(code);
    if (found == errorMessages.end()) return std::nullopt;
    return found->second;
}

LocalTime FakePlatform::GetLocalTime() { return localTime; }

uint32_t FakePlatform::GetTickCount() { return tickCount; }

// A hook may run the body itself or refuse it; without a hook the body runs on a real detached
// thread.
bool FakePlatform::StartThread(std::function<void()> body) {
    if (onStartThread) return onStartThread(body);
    std::thread(std::move(body)).detach();
    return true;
}

// Without a hook every load fails and sets a fixed last error; the two methods below behave the
// same way.
void* FakePlatform::LoadModule(const char* fileName) {
    if (onLoadModule) return onLoadModule(fileName);
    SetLastError(126);
    return nullptr;
}

void* FakePlatform::FindEntryPoint(void* module, const char* name) {
    if (onFindEntryPoint) return onFindEntryPoint(module, name);
    SetLastError(127);
    return nullptr;
}

bool FakePlatform::FreeModule(void* module) {
    if (onFreeModule) return onFreeModule(module);
    SetLastError(6);
    return false;
}

bool FakePlatform::StartSockets() { return socketsAvailable; }

bool FakePlatform::GetHostName(char* buffer, size_t size) {
    // A zero-sized buffer or no configured name fails. A longer name is cut to fit with its
    // terminator: with size 4, "alpha" becomes "alp".
    if (!hostName || size == 0) return false;
    std::strncpy(buffer, hostName->c_str(), size - 1);
    buffer[size - 1] = '\0';
    return true;
}

// The conversion is pure, so the system's own serves.
uint32_t FakePlatform::InetAddr(const char* text) { return Platform::System().InetAddr(text); }

std::optional<uint32_t> FakePlatform::LookupHost(const char* name) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lookedUpNames_.push_back(name);
    }
    // The name is recorded before the hook runs, so a lookup that the hook answers still shows.
    // The lock is released first because the hook may call back into the platform, and std::mutex
    // cannot be taken twice.
    if (onLookupHost) return onLookupHost(name);
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = hosts.find(name);
    if (found == hosts.end()) return std::nullopt;
    return found->second;
}

bool FakePlatform::SendEcho(uint32_t address, size_t payloadSize, uint32_t timeoutMs, CancelEvent*) {
    EchoCall call{address, payloadSize, timeoutMs};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        echoCalls_.push_back(call);
    }
    // Every call is recorded, including those made through an echo series; without onEcho nothing
    // answers.
    return onEcho ? onEcho(call) : false;
}

std::unique_ptr<EchoSeries> FakePlatform::OpenEchoSeries(uint32_t address) {
    // Without the right no socket can be had, as on Linux.
    if (!rights.canSendEcho) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted only when a series is actually handed out.
    ++echoSeriesOpened_;
    return std::make_unique<FakeEchoSeries>(*this, address);
}

std::unique_ptr<CancelEvent> FakePlatform::CreateCancelEvent() {
    // With cancelEventsAvailable false the caller gets null, as when creation fails.
    if (!cancelEventsAvailable) return nullptr;
    return std::make_unique<FakeCancelEvent>(*this);
}

// Sleeps go into the same list as cancel-event waits and return at once.
void FakePlatform::Sleep(uint32_t milliseconds) { RecordWait(milliseconds); }

std::unique_ptr<AddressLock> FakePlatform::LockAddress(IPv4Address address) {
    const uint32_t value = address.GetNetworkOrder();
    std::lock_guard<std::mutex> lock(mutex_);
    // A configured lockError fails every lock with that code, whatever the address.
    if (lockError != 0) {
        SetLastError(lockError);
        return nullptr;
    }
    // An address held elsewhere, or already locked here, fails with last error 0, unlike the
    // lockError case. The short-circuit keeps an address that is held elsewhere out of locked_,
    // and insert both tests the address and takes it.
    if (addressesHeldElsewhere.count(value) != 0 || !locked_.insert(value).second) {
        SetLastError(0);
        return nullptr;
    }
    return std::make_unique<FakeAddressLock>(*this, value);
}

bool FakePlatform::SetNeighbour(IPv4Address address, const MacAddress& mac) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded as "-s <address> <mac>" before any check, so refused calls also show.
        arpCalls_.push_back("-s " + address.ToText() + " " + mac.ToText());
    }
    // A foreign entry for the address refuses the set with kForeignEntryError, and the hook is
    // then never asked.
    if (ForeignNeighbour(address)) {
        SetLastError(kForeignEntryError);
        return false;
    }
    if (onSetNeighbour && !onSetNeighbour(address, mac)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Success replaces any own entry for the same address, and the new entry is listed on "fake0".
    std::erase_if(ownNeighbours_, [&](const OwnNeighbourEntry& entry) { return entry.address == address; });
    ownNeighbours_.push_back({address, mac, "fake0"});
    return true;
}

bool FakePlatform::RemoveNeighbour(IPv4Address address) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        arpCalls_.push_back("-d " + address.ToText());
    }
    // Unless the hook refuses, removing an address that has no entry still succeeds.
    if (onRemoveNeighbour && !onRemoveNeighbour(address)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(ownNeighbours_, [&](const OwnNeighbourEntry& entry) { return entry.address == address; });
    return true;
}

NeighbourCheck FakePlatform::CheckNeighbour(IPv4Address address, const MacAddress&) {
    // Without a hook every entry counts as present, whatever the MAC.
    return onCheckNeighbour ? onCheckNeighbour(address) : NeighbourCheck::Present;
}

std::vector<OwnNeighbourEntry> FakePlatform::ListOwnNeighbours() { return OwnNeighbours(); }

std::optional<ForeignNeighbourEntry> FakePlatform::ForeignNeighbour(IPv4Address address) const {
    for (const ForeignNeighbourEntry& entry : foreignNeighbours)
        if (entry.address == address) return entry;
    return std::nullopt;
}

namespace {

class FakeNeighbourSession final : public NeighbourSession {
public:
    explicit FakeNeighbourSession(FakePlatform& fake) : fake_(fake) {}
    // On failure, the foreign entry for the address explains why, if there is one; a refusal by
    // the hook leaves foreign empty.
    bool Set(IPv4Address address, const MacAddress& mac, std::optional<ForeignNeighbourEntry>& foreign) override {
        if (fake_.SetNeighbour(address, mac)) return true;
        foreign = fake_.ForeignNeighbour(address);
        return false;
    }
    bool Remove(IPv4Address address) override { return fake_.RemoveNeighbour(address); }
    NeighbourCheck Check(IPv4Address address, const MacAddress& mac) override {
        return fake_.CheckNeighbour(address, mac);
    }
    std::optional<ForeignNeighbourEntry> FindForeign(IPv4Address address) override {
        return fake_.ForeignNeighbour(address);
    }
    std::optional<OwnNeighbourEntry> FindOwn(IPv4Address address) override {
        // Searches a copy taken under the lock, so the session never holds the platform's mutex
        // while it searches.
        for (const OwnNeighbourEntry& entry : fake_.OwnNeighbours())
            if (entry.address == address) return entry;
        return std::nullopt;
    }

private:
    FakePlatform& fake_;
};

}  // namespace

std::unique_ptr<NeighbourSession> FakePlatform::OpenNeighbourSession() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++neighbourSessionsOpened_;
    }
    return std::make_unique<FakeNeighbourSession>(*this);
}

int FakePlatform::NeighbourSessionsOpened() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return neighbourSessionsOpened_;
}

std::optional<HostRouters> FakePlatform::ListRouters() { return routers; }

ArpProbeResult FakePlatform::ProbeArp(IPv4Address address, CancelEvent* cancel) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        arpProbes_.push_back(address);
    }
    if (onProbeArp) return onProbeArp(address, cancel);
    // Without a hook the probe returns a default-built result.
    return {};
}

std::optional<std::vector<ArpSweepAnswer>> FakePlatform::SweepArp(const std::string& interfaceName,
                                                                  uint32_t senderAddress,
                                                                  const std::vector<uint32_t>& targets, unsigned,
                                                                  uint32_t) {
    // Without a hook the sweep succeeds with no answers rather than failing; the last two
    // arguments are always ignored.
    if (!onSweepArp) return std::vector<ArpSweepAnswer>{};
    return onSweepArp(interfaceName, senderAddress, targets);
}

FrameListenerResult FakePlatform::ListenForFrames(const std::string& interfaceName, const MacAddress& sourcePrefix,
                                                  unsigned sourcePrefixDigits) {
    if (!onListenForFrames) return {FrameListenerResult::Status::NotSupported, nullptr};
    return onListenForFrames(interfaceName, sourcePrefix, sourcePrefixDigits);
}

AdapterList FakePlatform::GetAdapters() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each query is counted, whatever the configured list holds.
    ++adapterQueries_;
    return adapters;
}

bool FakePlatform::GetOsVersion(OsVersion& version) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++osVersionQueries_;
    if (!osVersion) return false;
    version = *osVersion;
    return true;
}

NetworkRights FakePlatform::GetNetworkRights() { return rights; }

bool FakePlatform::DropNetworkRights() {
    networkRightsDropped = true;
    // Clears the three abilities, so later calls to GetNetworkRights and OpenEchoSeries see no
    // rights; the other fields are kept, and the call never fails.
    rights.canSendEcho = rights.canChangeNeighbours = rights.canProbeArp = false;
    return true;
}

bool FakePlatform::OpenUrl(const std::string& url) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        openedUrls_.push_back(url);
    }
    // Every URL is recorded; without a hook the opening counts as successful.
    return onOpenUrl ? onOpenUrl(url) : true;
}

std::string FakePlatform::GetProgramPath() { return programPath; }

std::optional<FileVersion> FakePlatform::GetFileVersion() { return fileVersion; }

std::string FakePlatform::LoadStringResource(unsigned id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = strings.find(id);
    // An unknown id gives an empty string.
    if (found == strings.end()) return {};
    return found->second;
}

std::map<unsigned, std::string> FakePlatform::CopyBuiltInStrings() {
    std::map<unsigned, std::string> copy;
    // When an id repeats, emplace keeps the first text.
    for (const StringEntry& entry : BuiltInStrings()) copy.emplace(entry.id, entry.text);
    return copy;
}

std::string FakePlatform::GetJobHelperPath() { return jobHelperPath; }

// Every path gets the same configured answer.
bool FakePlatform::MayRunProgram(const std::string&) { return mayRunHelper; }

NetworkRights FakePlatform::GetProgramRights(const std::string&) { return helperRights; }

std::unique_ptr<ChildProgram> FakePlatform::StartProgram(const std::string& path,
                                                         const std::vector<std::string>& arguments) {
    // Without a hook nothing starts: the caller gets null and a fixed last error.
    if (!onStartProgram) {
        SetLastError(2);
        return nullptr;
    }
    return onStartProgram(path, arguments);
}
