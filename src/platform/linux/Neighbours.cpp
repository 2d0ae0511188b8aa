// The neighbour calls of the seam, over the neighbour table's rtnetlink
// requests; a job's session keeps one socket for all of its calls.
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/NeighbourTable.h"

#include <net/if.h>

#include <cerrno>

namespace {

// Falls back to the decimal index when the kernel no longer knows it, for example after the
// interface is gone, so a report always names something: index 7 with no interface gives "7".
std::string InterfaceName(uint32_t index) {
    char name[IF_NAMESIZE] = {};
    return ::if_indextoname(index, name) ? name : std::to_string(index);
}

// Absent fields become a default IPv4Address or MacAddress; ListOwnNeighbours passes only records
// that carry an address.
OwnNeighbourEntry OwnEntry(const NeighbourTable::Record& record) {
    return {record.address.value_or(IPv4Address()), record.mac.value_or(MacAddress()),
            InterfaceName(record.interfaceIndex)};
}

ForeignNeighbourEntry ForeignEntry(IPv4Address address, const NeighbourTable::Record& record) {
    return {address, record.mac, NeighbourTable::ForeignKind(record), InterfaceName(record.interfaceIndex)};
}

class LinuxNeighbourSession final : public NeighbourSession {
public:
    explicit LinuxNeighbourSession(LinuxPlatform& platform) : platform_(platform) {}

    // Fills `foreign` only when the table reported a foreign entry; on any other failure it is
    // left as the caller passed it.
    bool Set(IPv4Address address, const MacAddress& mac, std::optional<ForeignNeighbourEntry>& foreign) override {
        const NeighbourTable::SetResult result = table_.Set(address, mac);
        if (result.status == NeighbourTable::SetResult::Status::Set) return true;
        // errno is taken before ForeignEntry runs, because if_indextoname and the string building
        // there may overwrite it.
        const int error = errno;
        if (result.foreign) foreign = ForeignEntry(address, *result.foreign);
        platform_.SetLastError(static_cast<uint32_t>(error));
        return false;
    }
    bool Remove(IPv4Address address) override { return table_.Remove(address); }
    NeighbourCheck Check(IPv4Address address, const MacAddress& mac) override { return table_.Check(address, mac); }
    std::optional<ForeignNeighbourEntry> FindForeign(IPv4Address address) override {
        const std::optional<NeighbourTable::Record> record = table_.FindForeign(address);
        if (!record) return std::nullopt;
        return ForeignEntry(address, *record);
    }
    std::optional<OwnNeighbourEntry> FindOwn(IPv4Address address) override {
        const std::optional<NeighbourTable::Record> record = table_.FindOwn(address);
        if (!record) return std::nullopt;
        return OwnEntry(*record);
    }

private:
    LinuxPlatform& platform_;
    // One session holds one socket for all of this object's calls, and remembers the interfaces it
    // set entries on, for Remove.
    NeighbourTable::Session table_;
};

}  // namespace

bool LinuxPlatform::SetNeighbour(IPv4Address address, const MacAddress& mac) {
    // The free function opens a fresh socket for this one call, unlike a session, which keeps one.
    if (NeighbourTable::Set(address, mac).status == NeighbourTable::SetResult::Status::Set) return true;
    SetLastError(static_cast<uint32_t>(errno));
    return false;
}

NeighbourCheck LinuxPlatform::CheckNeighbour(IPv4Address address, const MacAddress& mac) {
    return NeighbourTable::Check(address, mac);
}

// Dumps the whole table, so it finds our entries on any interface, not only the one the route
// names now.
bool LinuxPlatform::RemoveNeighbour(IPv4Address address) { return NeighbourTable::RemoveOwn(address); }

std::vector<OwnNeighbourEntry> LinuxPlatform::ListOwnNeighbours() {
    std::vector<OwnNeighbourEntry> own;
    const auto records = NeighbourTable::List();
    if (!records) return own;
    // A record without NDA_DST is skipped; otherwise OwnEntry would report a default address for
    // it.
    for (const NeighbourTable::Record& record : *records)
        if (NeighbourTable::IsOurs(record) && record.address) own.push_back(OwnEntry(record));
    return own;
}

std::unique_ptr<NeighbourSession> LinuxPlatform::OpenNeighbourSession() {
    return std::make_unique<LinuxNeighbourSession>(*this);
}

std::optional<HostRouters> LinuxPlatform::ListRouters() { return NeighbourTable::ListRouters(); }
