// The IPv4 neighbour (ARP) table of the calling thread's network namespace,
// read and changed over rtnetlink. The entries this program adds carry the
// protocol tag kNeighbourTag and are permanent; only those are ever removed,
// and besides them only entries the kernel learned itself (a dynamic state,
// no other protocol's tag, not learned from outside) are ever replaced.
// Each call waits for the kernel's answer, which comes at once, and for
// nothing else; an answer is read to its end however large the table, and
// given a few seconds in all before the call fails.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/NetlinkReply.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace NeighbourTable {

// One entry as the kernel reports it.
using Record = NetlinkNeighbour;

// An entry this program set: permanent and tagged.
bool IsOurs(const Record& record);
// An entry the kernel keeps for itself and may replace at any time: in a
// dynamic state (none, incomplete, reachable, stale, delay, probe, failed),
// with no other protocol's tag and not learned from outside. Only these and
// our own may be replaced.
bool IsReplaceable(const Record& record);
// What makes an entry someone else's, as a person reads it: "permanent",
// "noarp", "externally learned", "protocol 4", joined by ", ".
std::string ForeignKind(const Record& record);

// What Set did.
struct SetResult {
    enum class Status {
        Set,      // our entry is in place
        Foreign,  // an entry that is not ours is there; `foreign` holds it
        Failed,   // no route, no right, or the kernel refused (errno says why)
    };
    Status status = Status::Failed;
    std::optional<Record> foreign;
};

class RouteSocket;

// The table over one rtnetlink socket, kept open for as long as the
// session lives: one job's reads and changes, each a targeted request for
// one address, never a dump of the table. The session remembers every
// interface it set an entry on, so that Remove finds them all again.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sets a permanent entry binding `address` to `mac`, tagged as ours, on
    // the interface the kernel routes the address through: created only
    // where there is none (a refusal because one appeared meanwhile is read
    // again), or replacing an entry of ours or a replaceable one.
    SetResult Set(IPv4Address address, const MacAddress& mac);
    // Removes our entry for `address` from each interface this session set
    // one on, and from the one the route names now; each entry is read back
    // first, and one that is not ours is left. True also when there is none.
    bool Remove(IPv4Address address);
    // Our entry for `address` on the interface the route names, if any;
    // its interface is remembered for Remove.
    std::optional<Record> FindOwn(IPv4Address address);
    // The entry for `address` on the interface the route names that is
    // neither ours nor replaceable, if any.
    std::optional<Record> FindForeign(IPv4Address address);
    // Whether the route to `address` leads through an interface that is up,
    // and whether that interface holds our entry binding it to `mac`.
    NeighbourCheck Check(IPv4Address address, const MacAddress& mac);
    // The interface of the kernel's unicast route to `address`, if any.
    std::optional<uint32_t> RouteInterface(IPv4Address address);

private:
    // The entry for `address` on `interfaceIndex`: absent when there is
    // none; false when it could not be read (errno says why).
    bool Get(uint32_t interfaceIndex, IPv4Address address, std::optional<Record>& record);

    std::unique_ptr<RouteSocket> socket_;
    std::set<uint32_t> interfacesSet_;
};

// The same as one Session's calls, each on a socket of its own.
SetResult Set(IPv4Address address, const MacAddress& mac);
std::optional<uint32_t> RouteInterface(IPv4Address address);
NeighbourCheck Check(IPv4Address address, const MacAddress& mac);

// Removes every entry for `address` that is ours, on any interface, reading
// the whole table to find them; true also when there is none.
bool RemoveOwn(IPv4Address address);

// Every IPv4 entry of the namespace; nothing when the table cannot be read.
std::optional<std::vector<Record>> List();

// The host's own IPv4 addresses (the local routes of single addresses) and
// every gateway its IPv4 routes name, from one dump of the route tables;
// nothing when they cannot be read.
std::optional<HostRouters> ListRouters();

}  // namespace NeighbourTable
