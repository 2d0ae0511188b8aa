// The objects of --json: one object a line on standard output, one per device
// or host, so that a script can read each line as it comes. The field names
// and their meaning are stable; fields may be added, never renamed. Those a
// front end reads back from its helper are named in assign/HelperWire.h.
#pragma once

#include "assign/Outcome.h"

#include <optional>
#include <string>

// One device of `set` or `batch`:
//   serial   the serial number as checked (12 upper-case hexadecimal digits)
//   address  the IPv4 address as checked
//   outcome  OutcomeName
//   exit     the exit status this outcome stands for
//   seconds  from the job's start to its outcome (0 when not started)
// and, for set only, when the outcome is "failed" and says why,
//   message_id  the number of the message that tells it (213: the entry was
//               refused; 217, 218: a check could not run)
//   reason      the system's reason, as the message's second paragraph; absent when none
// and, for batch only,
//   line     the device's line in the list
//   label    the list's label, "" when it has none
struct DeviceRecord {
    std::string serialNumber;
    std::string address;
    Outcome outcome = Outcome::Failed;
    int exitStatus = 0;
    double seconds = 0;
    std::optional<unsigned> line;
    std::optional<std::string> label;
    std::optional<SetIPFailure> failure;
};
std::string DeviceJson(const DeviceRecord& record);

// The answer of `home`:
//   address  the address asked
//   outcome  HelperWire::kFound or kNoDevice
//   url      the home page, when found
//   exit     the exit status
std::string HomeJson(const std::string& address, bool found, int exitStatus);

// One host that answered `scan`:
//   address  its IPv4 address
//   mac      its MAC, as XX:XX:XX:XX:XX:XX in lower case
//   rtt_ms   milliseconds from the request to the answer
//   maker    whether the MAC starts with the maker's prefix (or --prefix)
//   interface  the adapter the answer came in on
struct ScanRecord {
    std::string address;
    std::string mac;
    double rttMs = 0;
    bool maker = false;
    std::string interface;
};
std::string ScanJson(const ScanRecord& record);

// One new observation of `watch`: a device showed itself for the first time,
// or said something else than before:
//   mac          its MAC, as XX:XX:XX:XX:XX:XX in lower case
//   serial       its serial number as a user types it (12 upper-case digits)
//   kind         what it sent: "DHCP request", "ARP probe", "link-local claim", ...
//   target       the address it probes for or claims, null for other kinds
//   details      the rest in a few words ("discover, host cam-4"), "" when none
//   host_name, vendor_class, requested_address (null when absent)  DHCP options 12, 60, 50
//   system_name  LLDP's system name
//   address      the address it has, as far as seen; null when none
//   interface    the adapter its frames came in on
//   first_seen, last_seen  local time "HH:MM:SS"
//   frames       frames seen from it so far
struct WatchRecord {
    std::string mac;
    std::string serial;
    std::string kind;
    std::optional<std::string> target;
    std::string details;
    std::string hostName;
    std::string vendorClass;
    std::optional<std::string> requestedAddress;
    std::string systemName;
    std::optional<std::string> address;
    std::string interface;
    std::string firstSeen;
    std::string lastSeen;
    unsigned long long frames = 0;
};
std::string WatchJson(const WatchRecord& record);

// While `set` waits, its device showed itself (the first frame, or a change
// of kind), before the outcome's object:
//   event    HelperWire::kDeviceSeen
//   serial   the serial number as checked
//   kind     what it sent, as in `watch`
//   details  the rest in a few words, "" when none
//   time     local time "HH:MM:SS"
// After a time-out's outcome, whether the device was seen at all:
//   event    HelperWire::kSeenSummary
//   serial
//   seen     true or false
//   kind, details, time   what it last sent, when seen
struct SeenRecord {
    std::string kind;
    std::string details;
    std::string time;
};
std::string SeenEventJson(const std::string& serialNumber, const SeenRecord& record);
std::string SeenSummaryJson(const std::string& serialNumber, const std::optional<SeenRecord>& last);

// What the job and the network did while `set` waited:
//   event    HelperWire::kWaitingForDevice once the address was found free
//            and the entry set, kWaitingForNetwork when the route to the
//            address went, kNetworkBack when it returned
//   serial, address, seconds (from the job's start)
std::string NetworkEventJson(const std::string& event, const std::string& serialNumber, const std::string& address,
                             double seconds);
// After a time-out, what the network did over the whole run:
//   event                   HelperWire::kNetworkSummary
//   serial
//   network_missing_seconds  how long there was no route to the address
//   entry_restored           how often the neighbour entry had to be set again
std::string NetworkSummaryJson(const std::string& serialNumber, double missingSeconds, unsigned restoredEntries);
