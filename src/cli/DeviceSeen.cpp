/*
 * Watches a device's frames on a thread of its own. The constructor creates the stop event and a
 * frame listener and starts Run only when both succeed; otherwise it records why in unavailable_,
 * and no thread runs. Run stores each group-addressed frame from the device as last_, and on the
 * first frame or a change of kind also as lastChange_, then tells OnSeen. Last and LastChange read
 * these fields from other threads under the same mutex, and RequestStop or Stop end the thread
 * through stopping_ and the stop event.
 */
#include "cli/DeviceSeen.h"

#include "cli/Watch.h"
#include "support/Log.h"

namespace {

// One wait for a frame; the stop event cuts it short.
constexpr uint32_t kReceiveWaitMs = 1000;

std::string UnavailableText(FrameListenerResult::Status status) {
    switch (status) {
        case FrameListenerResult::Status::NotSupported: return "this system offers no packet driver";
        case FrameListenerResult::Status::NoRights: return "listening needs root or CAP_NET_RAW";
        default: return "no packet socket could be opened";
    }
}

}  // namespace

DeviceSeenWatch::DeviceSeenWatch(Network& network, const MacAddress& device, OnSeen onSeen)
    : device_(device), onSeen_(std::move(onSeen)), stop_(network.CreateCancelEvent()) {
    if (!stop_) {
        unavailable_ = "no packet socket could be opened";
        return;
    }
    FrameListenerResult opened = network.ListenForFrames("", device, 12);
    if (opened.status != FrameListenerResult::Status::Ok) {
        unavailable_ = UnavailableText(opened.status);
        return;
    }
    // The thread starts last, once every member it reads is set, and from here it owns the
    // listener.
    thread_ = std::thread([this, listener = std::move(opened.listener)]() mutable { Run(std::move(listener)); });
}

DeviceSeenWatch::~DeviceSeenWatch() { Stop(); }

void DeviceSeenWatch::Stop() {
    RequestStop();
    if (thread_.joinable()) thread_.join();
}

void DeviceSeenWatch::RequestStop() {
    // Without a thread (nothing could be watched, or Stop has already joined it) there is nothing
    // to stop, which makes a second Stop do nothing.
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Run checks this flag under the same mutex before it stores a sighting, so nothing is
        // stored once the flag is set; firing the event then cuts the current Receive short.
        stopping_ = true;
    }
    stop_->Fire();
}

std::optional<DeviceSighting> DeviceSeenWatch::Last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

std::optional<DeviceSighting> DeviceSeenWatch::LastChange() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastChange_;
}

void DeviceSeenWatch::Run(std::unique_ptr<FrameListener> listener) {
    LogScope log("DeviceSeenWatch::Run");
    std::vector<uint8_t> bytes;
    std::string interfaceName;
    for (;;) {
        const FrameListener::Status status = listener->Receive(bytes, interfaceName, kReceiveWaitMs, stop_.get());
        if (status == FrameListener::Status::Cancelled) return;
        if (status == FrameListener::Status::Failed) {
            log.Error("Receiving frames failed; the device is no longer watched");
            return;
        }
        // Any other status just waits again.
        if (status != FrameListener::Status::Frame) continue;
        const std::optional<DeviceFrame> frame = ReadDeviceFrame(bytes);
        // The kernel's filter passes this MAC only; the check keeps a fake
        // honest. A frame to this host alone is the device answering the job,
        // which the job reports itself.
        if (!frame || frame->source != device_ || !frame->toGroup) continue;
        const DeviceSighting sighting{frame->kind, DeviceFrameDetails(*frame), CurrentLocalTime()};
        bool changed = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            // Example: a DHCP request, a second DHCP request and then an ARP probe update last_
            // three times, but update lastChange_ and call OnSeen only for the first and the
            // third.
            changed = !last_ || last_->kind != sighting.kind;
            last_ = sighting;
            if (changed) lastChange_ = sighting;
        }
        if (!changed) continue;
        log.Trace("Device '%s' seen on %s: %s", SerialText(device_).c_str(), interfaceName.c_str(),
                  FrameKindText(sighting.kind));
        // Called outside the lock, so the callback can call Last or LastChange without blocking on
        // a mutex this thread already holds.
        if (onSeen_) onSeen_(sighting);
    }
}

std::string SeenText(const DeviceSighting& sighting) {
    return std::string("device seen: ") + FrameKindText(sighting.kind) + ", " + ClockText(sighting.time);
}

std::string SeenVerdictText(const std::string& serialNumber, const std::optional<DeviceSighting>& last) {
    if (!last)
        return "Device " + serialNumber +
               " not seen: no frame from it reached this host. Check the serial number, the cable and the VLAN; "
               "a device may also stay silent until it has an address.";
    std::string text = "Device " + serialNumber + " seen; it last sent: " + FrameKindText(last->kind);
    // Details are added in parentheses only when there are some.
    if (!last->details.empty()) text += " (" + last->details + ")";
    return text + ", " + ClockText(last->time) + ".";
}

std::string CannotSeeText(const std::string& why) { return "cannot see the device: " + why; }

std::optional<std::string> WhyDevicesCannotBeSeen(Network& network) {
    // Opens a listener only to learn its status; the listener is dropped at once.
    const FrameListenerResult opened = network.ListenForFrames("", MacAddress(), 12);
    if (opened.status == FrameListenerResult::Status::Ok) return std::nullopt;
    return UnavailableText(opened.status);
}
