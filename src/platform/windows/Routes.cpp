// The host's routers: the next hops of its IPv4 forwarding table, read
// through the IP helper calls, and its own addresses from its adapters.
#include "platform/windows/WindowsPlatform.h"

#include "platform/windows/WindowsApi.h"

#include <cstddef>
#include <memory>
#include <new>

namespace {

// A route whose next hop is the destination itself, on its own link,
// names no router (MIB_IPROUTE_TYPE_DIRECT).
constexpr DWORD kRouteDirect = 3;

// The next hops of the forwarding table; absent when it cannot be read.
std::optional<std::vector<IPv4Address>> ReadGateways(const IpHelperCalls& calls) {
    if (calls.getIpForwardTable == nullptr) return std::nullopt;
    // The table may grow between the two calls: a few tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ULONG size = 0;
        DWORD status = calls.getIpForwardTable(nullptr, &size, FALSE);
        if (status == ERROR_NO_DATA) return std::vector<IPv4Address>();
        if (status != ERROR_INSUFFICIENT_BUFFER || size < sizeof(MIB_IPFORWARDTABLE)) return std::nullopt;
        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]());
        if (!buffer) return std::nullopt;
        auto* table = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.get());
        status = calls.getIpForwardTable(table, &size, FALSE);
        if (status == ERROR_INSUFFICIENT_BUFFER) continue;
        if (status != NO_ERROR) return std::nullopt;
        std::vector<IPv4Address> gateways;
        const size_t room = (size - offsetof(MIB_IPFORWARDTABLE, table)) / sizeof(MIB_IPFORWARDROW);
        for (size_t i = 0; i < table->dwNumEntries && i < room; ++i) {
            const MIB_IPFORWARDROW& row = table->table[i];
            if (row.dwForwardType == kRouteDirect || row.dwForwardNextHop == 0) continue;
            gateways.push_back(IPv4Address(row.dwForwardNextHop));
        }
        return gateways;
    }
    return std::nullopt;
}

}  // namespace

std::optional<HostRouters> WindowsPlatform::ListRouters() {
    const std::optional<std::vector<IPv4Address>> gateways = ReadGateways(settings_.ipHelper());
    if (!gateways) return std::nullopt;
    HostRouters routers;
    routers.gateways = *gateways;
    const AdapterList adapters = GetAdapters();
    for (const Adapter& adapter : adapters.adapters) {
        for (const AdapterAddress& entry : adapter.addresses) {
            const uint32_t value = InetAddr(entry.address.c_str());
            if (value != 0 && value != 0xFFFFFFFF) routers.ownAddresses.push_back(IPv4Address(value));
        }
    }
    return routers;
}
