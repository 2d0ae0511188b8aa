// Whether the device a run waits for shows itself on the wire. While a job
// waits for a device's answer, this watches for frames from the device's
// MAC, with the listener `watch` uses, and tells the first one and each
// change of kind (from DHCP requests to an ARP probe, say). Only frames to
// everyone count (broadcast, multicast): a frame to this host alone answers
// the job, whose outcome tells it. When the run
// times out, what it saw tells the user where to look: a device never seen
// may have a mistyped serial number, a loose cable or another VLAN.
#pragma once

#include "net/DeviceFrame.h"
#include "platform/Network.h"
#include "support/SystemServices.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// One frame of the device, as told.
struct DeviceSighting {
    FrameKind kind = FrameKind::Other;
    std::string details;  // DeviceFrameDetails
    LocalTime time;
};

class DeviceSeenWatch {
public:
    // Runs on the watch's own thread, for the first frame and each change of kind.
    using OnSeen = std::function<void(const DeviceSighting&)>;

    // Starts watching for frames from `device` through `network`; construct
    // it after any SignalWatcher, so that its thread leaves the stop signals
    // alone.
    DeviceSeenWatch(Network& network, const MacAddress& device, OnSeen onSeen);
    // Stops watching and waits for the thread.
    ~DeviceSeenWatch();
    DeviceSeenWatch(const DeviceSeenWatch&) = delete;
    DeviceSeenWatch& operator=(const DeviceSeenWatch&) = delete;

    // False when no frames can be watched here (no right, no packet socket);
    // stays true after Stop.
    bool Watching() const { return unavailable_.empty(); }
    // Why not, in a few words, when not watching.
    const std::string& Unavailable() const { return unavailable_; }
    // The latest frame's sighting; none when nothing was seen.
    std::optional<DeviceSighting> Last() const;
    // The latest sighting told to OnSeen: the first frame or the latest
    // change of kind.
    std::optional<DeviceSighting> LastChange() const;
    // Stops watching and waits for the thread; what was seen stays. Idempotent.
    void Stop();
    // Stops watching without waiting for the thread, which ends on its own
    // before the watch is destroyed: no frame is taken in after it.
    void RequestStop();

private:
    void Run(std::unique_ptr<FrameListener> listener);

    MacAddress device_;
    OnSeen onSeen_;
    std::unique_ptr<CancelEvent> stop_;
    std::string unavailable_;
    mutable std::mutex mutex_;
    std::optional<DeviceSighting> last_;
    std::optional<DeviceSighting> lastChange_;
    bool stopping_ = false;
    std::thread thread_;
};

// "device seen: DHCP request, 12:04:31"
std::string SeenText(const DeviceSighting& sighting);
// The line after a time-out: whether the device was seen at all and what it
// last sent, or "not seen" with where to look.
std::string SeenVerdictText(const std::string& serialNumber, const std::optional<DeviceSighting>& last);
// "cannot see the device: ..." once, where no frames can be watched.
std::string CannotSeeText(const std::string& why);
// Why no device can be watched here; nothing when they can.
std::optional<std::string> WhyDevicesCannotBeSeen(Network& network);
