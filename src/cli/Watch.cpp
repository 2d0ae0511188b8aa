/*
 * Runs `watch`. It opens a frame listener for the MAC prefix, and receives frames until the
 * deadline, a stop signal or a failure. Each frame that reads as a group-addressed DeviceFrame
 * from a matching MAC is noted in a WatchTable. The table pairs a list ordered by recency with a
 * hash map from MAC to list node, so a frame moves its device to the back in constant time and a
 * full table drops the front. Output is either a TerminalTable redrawn at most every 250 ms, or
 * one line or JSON object per changed observation. SignalWatcher fires the cancel event that makes
 * Receive return Cancelled.
 */
#include "cli/Watch.h"

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/Scan.h"
#include "platform/SignalWatcher.h"
#include "support/Format.h"
#include "support/Log.h"
#include "support/Macros.h"
#include "support/StringIds.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// How often a terminal's table is redrawn at most, and how long one wait for
// a frame lasts.
constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

// Kinds whose address is the sender's own; a probe or a claim asks for one.
bool AddressIsOwn(FrameKind kind) {
    // For these kinds the frame's address becomes the device's own address. For the other kinds
    // the address is what the frame probes for or claims, and SentText prints it.
    return kind == FrameKind::Arp || kind == FrameKind::ArpAnnouncement || kind == FrameKind::Ipv4 ||
           kind == FrameKind::DhcpRequest || kind == FrameKind::BootpRequest;
}

// What the frame said: its kind, the address it probes for or claims, details.
std::string SentText(const DeviceFrame& frame) {
    std::string text = FrameKindText(frame.kind);
    if (frame.address && !AddressIsOwn(frame.kind)) text += " " + frame.address->ToText();
    const std::string details = DeviceFrameDetails(frame);
    if (!details.empty()) text += ": " + details;
    return text;
}

// Only kind, address and details are compared. Frames that differ in other fields, such as
// hostName, count as the same, so Note reports no change and no line is printed.
bool SaysTheSame(const DeviceFrame& a, const DeviceFrame& b) {
    return a.kind == b.kind && a.address == b.address && DeviceFrameDetails(a) == DeviceFrameDetails(b);
}

// The prefix's hexadecimal digits (upper case); none for --all.
std::string PrefixDigits(const CommandLine& line) {
    // With --all the empty prefix makes MacHasPrefix match every MAC and gives the listener a
    // prefix length of 0.
    if (line.all) return {};
    // A prefix longer than 12 digits is cut to the 12 digits a MAC has.
    return line.prefix.value_or(LoadStoredText(kIdsSerialNumberPrefix)).substr(0, 12);
}

// The digits as the leading part of a MAC, the rest zero.
MacAddress PrefixMac(const std::string& digits) {
    // "02C0A7" becomes "02C0A7000000". A text FromSerialNumber rejects yields a default
    // MacAddress. The digit count is passed to the listener separately, so the padding zeros
    // filter nothing.
    const std::string padded = (digits + "000000000000").substr(0, 12);
    return MacAddress::FromSerialNumber(padded.c_str()).value_or(MacAddress());
}

// Redraws the table below whatever the terminal showed before. Rows are cut
// to the terminal's width: a wrapped row would throw the redraw off.
class TerminalTable {
public:
    // A `columns` value of 0 or 1 leaves rows uncut.
    TerminalTable(std::ostream& out, unsigned columns) : out_(out), columns_(columns) {}

    void Draw(const std::vector<const WatchedDevice*>& devices) {
        // ESC[nF moves the cursor up n lines to the heading of the previous draw. ESC[2K clears
        // each line before it is rewritten, so a shorter row leaves nothing behind, and ESC[J
        // clears everything below the new last row.
        if (drawn_ > 0) out_ << "\x1b[" << drawn_ << "F";
        out_ << "\x1b[2K" << Fitted(WatchHeading()) << "\n";
        for (const WatchedDevice* device : devices) out_ << "\x1b[2K" << Fitted(WatchRow(*device)) << "\n";
        // drawn_ counts the heading plus one line per device: the number of lines the next draw
        // has to climb.
        drawn_ = devices.size() + 1;
        out_ << "\x1b[J" << std::flush;
    }

private:
    // The row is cut to one character less than the width: 80 columns gives at most 79 characters.
    std::string Fitted(const std::string& row) const { return row.substr(0, columns_ > 1 ? columns_ - 1 : row.size()); }

    std::ostream& out_;
    unsigned columns_;
    size_t drawn_ = 0;
};

std::string MacText(const MacAddress& mac) {
    const MacAddress::Bytes& b = mac.GetBytes();
    return FormatText("%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
}

std::optional<std::string> AddressText(const std::optional<IPv4Address>& address) {
    if (!address) return std::nullopt;
    return address->ToText();
}

// The frame's address is left out when it is the sender's own, since the device's address field
// carries that.
WatchRecord RecordOf(const WatchedDevice& device) {
    const DeviceFrame& frame = device.last;
    return {MacText(frame.source),
            SerialText(frame.source),
            FrameKindText(frame.kind),
            AddressIsOwn(frame.kind) ? std::nullopt : AddressText(frame.address),
            DeviceFrameDetails(frame),
            frame.hostName,
            frame.vendorClass,
            AddressText(frame.requestedAddress),
            frame.systemName,
            AddressText(device.address),
            device.interfaceName,
            ClockText(device.firstSeen),
            ClockText(device.lastSeen),
            device.frames};
}

}  // namespace

// Each table draws its own 64-bit key from two 32-bit random_device values.
WatchTable::MacHash::MacHash() {
    std::random_device random;
    key_ = uint64_t{random()} << 32 | random();
}

size_t WatchTable::MacHash::operator()(const MacAddress& mac) const {
    uint64_t value = 0;
    // The six bytes fill the low 48 bits, the first byte most significant.
    for (uint8_t byte : mac.GetBytes()) value = value << 8 | byte;
    // Keyed, then mixed by splitmix64's finaliser: every bit of the key and
    // of the MAC moves every bit of the hash.
    value ^= key_;
    value = (value ^ value >> 30) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ value >> 27) * 0x94D049BB133111EBull;
    return static_cast<size_t>(value ^ value >> 31);
}

// A capacity of 0 becomes 1, so a full table always has a device to forget. Reserving up front
// avoids rehashing up to the capacity.
WatchTable::WatchTable(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) { byMac_.reserve(capacity_); }

const WatchedDevice* WatchTable::Note(const DeviceFrame& frame, const std::string& interfaceName,
                                      const LocalTime& time) {
    auto found = byMac_.find(frame.source);
    const bool known = found != byMac_.end();
    if (known) {
        // splice moves the node to the back without invalidating iterators, so the map's stored
        // iterator stays valid.
        byRecency_.splice(byRecency_.end(), byRecency_, found->second);
    } else {
        // The front is the device heard from least recently. Its map entry is erased first, by its
        // MAC, while the node still exists.
        if (byMac_.size() == capacity_) {
            byMac_.erase(byRecency_.front().last.source);
            byRecency_.pop_front();
            ++forgotten_;
        }
        // The new device's `last` is filled in below, as for a known device.
        WatchedDevice& added = byRecency_.emplace_back();
        added.firstSeen = time;
        added.arrival = arrivals_++;
        // std::prev(end) is the node just added. Each device's arrival number grows by one and is
        // never reused.
        byMac_.emplace(frame.source, std::prev(byRecency_.end()));
    }
    WatchedDevice& device = byRecency_.back();
    // The change is judged against the previous frame before `last` is overwritten. A new device
    // always counts as a change.
    const bool changed = !known || !SaysTheSame(device.last, frame);
    device.last = frame;
    // A probed or claimed address leaves the device's address as it was.
    if (frame.address && AddressIsOwn(frame.kind)) device.address = frame.address;
    device.interfaceName = interfaceName;
    device.lastSeen = time;
    ++device.frames;
    return changed ? &device : nullptr;
}

const WatchedDevice* WatchTable::Find(const MacAddress& mac) const {
    auto found = byMac_.find(mac);
    return found == byMac_.end() ? nullptr : &*found->second;
}

// The recency order is not the order of arrival, so the pointers are sorted by arrival number.
// These numbers are unique, so the order is fixed.
std::vector<const WatchedDevice*> WatchTable::Devices() const {
    std::vector<const WatchedDevice*> devices;
    devices.reserve(byRecency_.size());
    for (const WatchedDevice& device : byRecency_) devices.push_back(&device);
    std::sort(devices.begin(), devices.end(),
              [](const WatchedDevice* a, const WatchedDevice* b) { return a->arrival < b->arrival; });
    return devices;
}

std::string ClockText(const LocalTime& time) { return FormatText("%02d:%02d:%02d", time.hour, time.minute, time.second); }

std::string SerialText(const MacAddress& mac) {
    const MacAddress::Bytes& b = mac.GetBytes();
    return FormatText("%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

std::string WatchHeading() {
    return FormatText("%-17s  %-12s  %-15s  %-8s  %-8s  %7s  %-10s  %s", "MAC", "serial", "address", "first", "last",
                      "frames", "interface", "sent");
}

// A device without an address of its own shows "-". The column widths match WatchHeading.
std::string WatchRow(const WatchedDevice& device) {
    return FormatText("%-17s  %-12s  %-15s  %-8s  %-8s  %7llu  %-10s  %s", MacText(device.last.source).c_str(),
                      SerialText(device.last.source).c_str(),
                      device.address ? device.address->ToText().c_str() : "-", ClockText(device.firstSeen).c_str(),
                      ClockText(device.lastSeen).c_str(), static_cast<unsigned long long>(device.frames),
                      device.interfaceName.c_str(), SentText(device.last).c_str());
}

namespace AddrixCli {

int Watch(const CliServices& services, const CommandLine& line, std::ostream& out, std::ostream& err,
          unsigned terminalColumns) {
    LogScope log("AddrixCli::Watch");
    Network& network = services.network;
    // Without a cancel event neither a signal nor the listener could end a wait, so the command
    // gives up before listening.
    std::unique_ptr<CancelEvent> stop = network.CreateCancelEvent();
    if (!stop) {
        err << "addrix-cli: cannot wait for frames here\n";
        return kExitToolFailure;
    }
    SignalWatcher signals([&stop](int) { stop->Fire(); });

    const std::string prefix = PrefixDigits(line);
    FrameListenerResult opened =
        network.ListenForFrames(line.interface, PrefixMac(prefix), static_cast<unsigned>(prefix.size()));
    switch (opened.status) {
        case FrameListenerResult::Status::Ok: break;
        case FrameListenerResult::Status::NotSupported:
            err << "addrix-cli: watch is not offered on this system yet: it needs a packet driver\n";
            return kExitToolFailure;
        case FrameListenerResult::Status::NoRights:
            err << "addrix-cli: watching the network needs root or CAP_NET_RAW\n";
            return kExitToolFailure;
        case FrameListenerResult::Status::NoInterface:
            err << "addrix-cli: no interface " << line.interface << "\n";
            return kExitInvalidInput;
        case FrameListenerResult::Status::Failed:
            err << "addrix-cli: cannot listen on the network\n";
            return kExitToolFailure;
    }
    log.Trace("Watching %s for %s", line.interface.empty() ? "every adapter" : line.interface.c_str(),
              prefix.empty() ? "every MAC" : prefix.c_str());

    // A duration of 0 sets the deadline to the clock's maximum, which `now` never reaches.
    const Clock::time_point end = line.durationSeconds == 0 ? Clock::time_point::max()
                                                            : Clock::now() + std::chrono::seconds(line.durationSeconds);
    WatchTable table;
    TerminalTable terminal(out, terminalColumns);
    // JSON output is never redrawn, even on a terminal; it prints one object per line.
    const bool redraw = terminalColumns > 0 && !line.json;
    // The first draw shows the heading before any frame arrives.
    if (redraw) terminal.Draw(table.Devices());
    bool dirty = false;
    bool toldForgetting = false;
    Clock::time_point drawn = Clock::now();
    std::vector<uint8_t> bytes;
    std::string interfaceName;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= end) break;
        // Redraws are throttled: frames only mark the table dirty, and the loop redraws once 250
        // ms have passed since the last draw.
        if (redraw && dirty && now - drawn >= kRedrawInterval) {
            terminal.Draw(table.Devices());
            dirty = false;
            drawn = now;
        }
        // The +1 keeps a remaining time of under a millisecond from becoming a 0 ms wait: 0.4 ms
        // left truncates to 0 and waits 1.
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(std::min<Clock::duration>(
                              end - now, kRedrawInterval)).count() + 1;
        const FrameListener::Status status =
            opened.listener->Receive(bytes, interfaceName, static_cast<uint32_t>(wait), stop.get());
        // A stop signal ends the loop normally, with kExitDone and a final draw.
        if (status == FrameListener::Status::Cancelled) break;
        if (status == FrameListener::Status::Failed) {
            log.Error("Receiving frames failed");
            err << "addrix-cli: receiving frames failed\n";
            // The table is drawn one last time, so what was seen stays on screen above the error.
            if (redraw) terminal.Draw(table.Devices());
            return kExitToolFailure;
        }
        // Any other status only sends the loop back to check the deadline and the redraw.
        if (status != FrameListener::Status::Frame) continue;
        const std::optional<DeviceFrame> frame = ReadDeviceFrame(bytes);
        // The system's filter has passed only these; a listener without one
        // (a test's) is held to the same.
        if (!frame || !frame->toGroup || !MacHasPrefix(frame->source.GetBytes(), prefix)) continue;
        const WatchedDevice* observed = table.Note(*frame, interfaceName, CurrentLocalTime());
        dirty = true;
        // The capacity notice is given once, at the first device the table forgets.
        if (table.Forgotten() > 0 && !toldForgetting) {
            toldForgetting = true;
            log.Trace("More than %zu devices seen, forgetting the least recent", table.Capacity());
            err << "addrix-cli: more than " << table.Capacity()
                << " devices seen; the table forgets those heard from least recently\n";
        }
        // In redraw mode rows are not printed per frame, and an unchanged observation prints
        // nothing in either mode.
        if (!observed || redraw) continue;
        log.Trace("%s: %s", SerialText(observed->last.source).c_str(), FrameKindText(observed->last.kind));
        out << (line.json ? WatchJson(RecordOf(*observed)) : WatchRow(*observed)) << std::endl;
    }
    if (redraw) terminal.Draw(table.Devices());
    return kExitDone;
}

}  // namespace AddrixCli
