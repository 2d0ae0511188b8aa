// `addrix-cli watch`: which devices show themselves on the wire, and what
// they say, without sending anything. A device fresh from its box has no
// address that scan could find, but it asks for one, probes for one or
// announces itself within seconds of starting.
#pragma once

#include "cli/CliServices.h"
#include "cli/CommandLine.h"
#include "net/DeviceFrame.h"
#include "support/SystemServices.h"

#include <cstdint>
#include <list>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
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
    uint64_t arrival = 0;  // where it came among the devices the table took in
};

// The devices seen so far, at most `capacity` of them: a new device in a
// full table makes it forget the one heard from least recently, so that a
// flood of made-up MACs costs a bounded amount of memory. Each frame finds
// its device in constant time, through a hash of its MAC keyed with a number
// of the run's own, so that no flood can choose MACs that pile up together.
class WatchTable {
public:
    static constexpr size_t kCapacity = 4096;

    explicit WatchTable(size_t capacity = kCapacity);

    // Counts `frame`; its device when the frame is a new observation (a new
    // device, or one that now says something else), null otherwise. The
    // device stays valid until the table forgets it.
    const WatchedDevice* Note(const DeviceFrame& frame, const std::string& interfaceName, const LocalTime& time);
    // The device with `mac`, while the table holds it.
    const WatchedDevice* Find(const MacAddress& mac) const;
    // The devices held, in the order they first showed themselves.
    std::vector<const WatchedDevice*> Devices() const;
    size_t Size() const { return byMac_.size(); }
    size_t Capacity() const { return capacity_; }
    // How many devices it has forgotten to stay within its capacity.
    uint64_t Forgotten() const { return forgotten_; }

private:
    class MacHash {
    public:
        MacHash();
        size_t operator()(const MacAddress& mac) const;

    private:
        uint64_t key_;
    };
    using Recency = std::list<WatchedDevice>;

    size_t capacity_;
    // Least recently heard from first.
    Recency byRecency_;
    std::unordered_map<MacAddress, Recency::iterator, MacHash> byMac_;
    uint64_t arrivals_ = 0;
    uint64_t forgotten_ = 0;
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
// devices (every device with --all) as they show themselves, by what they
// send to everyone: a table redrawn in place when `out` is a terminal of
// `terminalColumns` (0: no terminal), each row cut to fit, otherwise one line
// (or JSON object) per new observation. Once the table has had to forget a
// device, `err` says so. 1 when it cannot listen here.
int Watch(const CliServices& services, const CommandLine& line, std::ostream& out, std::ostream& err, unsigned terminalColumns);

}  // namespace AddrixCli
