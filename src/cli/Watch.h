// `addrix-cli watch`: which devices show themselves on the wire, and what
// they say, without sending anything. A device fresh from its box has no
// address that scan could find, but it asks for one, probes for one or
// announces itself within seconds of starting.
#pragma once

#include "cli/CommandLine.h"
#include "net/DeviceFrame.h"
#include "platform/Platform.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// One device as the watch has seen it so far.
struct WatchedDevice {
    DeviceFrame last;  // what its latest frame said
    // Its address: the latest one it sent from or announced; a probed
    // address is not its own yet.
    std::optional<IPv4Address> address;
    std::string interfaceName;
    LocalTime firstSeen;
    LocalTime lastSeen;
    uint64_t frames = 0;
};

// The devices in the order they first showed themselves.
class WatchTable {
public:
    // Counts `frame`; the index of its device when the frame is a new
    // observation (a new device, or one that now says something else),
    // nothing otherwise.
    std::optional<size_t> Note(const DeviceFrame& frame, const std::string& interfaceName, const LocalTime& time);
    const std::vector<WatchedDevice>& Devices() const { return devices_; }

private:
    std::vector<WatchedDevice> devices_;
};

// "12:04:31"
std::string ClockText(const LocalTime& time);
// The MAC as a user types it as serial number: "02C0A7000001".
std::string SerialText(const MacAddress& mac);

// The table's heading and one row per device.
std::string WatchHeading();
std::string WatchRow(const WatchedDevice& device);

namespace AddrixCli {

// Listens until a stop signal or the end of --duration and shows the maker's
// devices (every device with --all) as they show themselves: a table redrawn
// in place when `out` is a terminal of `terminalColumns` (0: no terminal),
// each row cut to fit, otherwise one line (or JSON object) per new
// observation. 1 when it cannot listen here.
int Watch(const CommandLine& line, std::ostream& out, std::ostream& err, unsigned terminalColumns);

}  // namespace AddrixCli
