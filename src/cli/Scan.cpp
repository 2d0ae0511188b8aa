/*
 * Plans and runs an ARP sweep of the local IPv4 subnets, then lists the hosts that answered.
 * PlanScan turns each adapter's address and mask into a ScanSweep of every host address but the
 * adapter's own, or into a refusal text. Scan sends each sweep through services.network.SweepArp
 * at a fixed pace and keeps answers whose MAC starts with the prefix (every answer with --all). It
 * sorts the answers by address and prints them as text rows or JSON. Addresses travel in network
 * byte order between the planner and the network layer, and are turned into host order only for
 * arithmetic and text.
 */
#include "cli/Scan.h"

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/PlatformHelp.h"
#include "support/Format.h"
#include "support/Log.h"
#include "support/Macros.h"
#include "support/StringIds.h"

#include <algorithm>

namespace {

// The sweep's pace, kind to the segment and to the hosts on it.
constexpr unsigned kRequestsPerSecond = 500;
// How long answers to the last requests are awaited.
constexpr uint32_t kLingerMs = 1000;

// Reads the bytes in memory order, the first one as most significant, so the result is the same on
// either endianness: bytes 10,0,0,5 give 0x0A000005.
uint32_t HostOrder(uint32_t networkOrder) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&networkOrder);
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// The inverse of HostOrder: the most significant byte goes to the lowest address, so
// NetworkOrder(HostOrder(x)) == x.
uint32_t NetworkOrder(uint32_t hostOrder) {
    uint32_t value = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(&value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(hostOrder >> (24 - 8 * i));
    return value;
}

std::string Dotted(uint32_t hostOrder) {
    return FormatText("%u.%u.%u.%u", hostOrder >> 24, hostOrder >> 16 & 0xFF, hostOrder >> 8 & 0xFF, hostOrder & 0xFF);
}

std::string MacText(const std::array<uint8_t, 6>& mac) {
    return FormatText("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

}  // namespace

// The first subnet that is too large ends the planning. Its refusal is set, and Scan refuses the
// whole plan even though earlier sweeps stay in it.
ScanPlan PlanScan(HostNames& names, const AdapterList& adapters, const std::string& interface, unsigned maxHosts) {
    ScanPlan plan;
    for (const Adapter& adapter : adapters.adapters) {
        if (!interface.empty() && adapter.name != interface) continue;
        for (const AdapterAddress& entry : adapter.addresses) {
            const uint32_t own = HostOrder(names.InetAddr(entry.address.c_str()));
            const uint32_t mask = HostOrder(names.InetAddr(entry.mask.c_str()));
            // An adapter without an address (Windows lists it as 0.0.0.0) has no subnet.
            if (own == 0 || own == 0xFFFFFFFF) continue;
            const unsigned prefix = static_cast<unsigned>(__builtin_popcount(mask));
            // A single address has no neighbours to ask.
            if (prefix >= 32 || mask != (prefix == 0 ? 0 : ~0u << (32 - prefix))) continue;
            const uint32_t network = own & mask;
            // /24: size 256, hosts 254. /30: size 4, hosts 2. /31: size 2, and both addresses are
            // hosts.
            const uint64_t size = uint64_t{1} << (32 - prefix);
            // A /31 has two hosts; larger subnets lose their network and broadcast addresses.
            const uint64_t hosts = prefix == 31 ? 2 : size - 2;
            ScanSweep sweep{adapter.name, NetworkOrder(own), Dotted(network) + "/" + std::to_string(prefix), {}};
            // The refusal names the exact host count as the --max-hosts value that would let this
            // subnet through.
            if (hosts > maxHosts) {
                const std::string where = adapter.name.empty() ? std::string() : " on " + adapter.name;
                plan.refusal = FormatText("%s%s has %llu host addresses, more than %u; --max-hosts %llu sweeps it",
                                          sweep.subnet.c_str(), where.c_str(),
                                          static_cast<unsigned long long>(hosts), maxHosts,
                                          static_cast<unsigned long long>(hosts));
                return plan;
            }
            const uint32_t first = prefix == 31 ? network : network + 1;
            for (uint64_t i = 0; i < hosts; ++i) {
                const uint32_t address = first + static_cast<uint32_t>(i);
                // The adapter's own address is left out, so a /24 sweep holds 253 targets.
                if (address != own) sweep.targets.push_back(NetworkOrder(address));
            }
            plan.sweeps.push_back(std::move(sweep));
        }
    }
    if (plan.sweeps.empty())
        plan.refusal = interface.empty() ? std::string("no adapter with an IPv4 subnet to scan")
                                         : "no adapter " + interface + " with an IPv4 subnet to scan";
    return plan;
}

// Both the MAC's digits and the prefix are compared as they stand, so a lower-case prefix never
// matches. An empty prefix matches every MAC, and one longer than 12 digits matches none.
bool MacHasPrefix(const std::array<uint8_t, 6>& mac, const std::string& prefix) {
    const std::string digits =
        FormatText("%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return digits.compare(0, prefix.size(), prefix) == 0;
}

namespace AddrixCli {

int Scan(const CliServices& services, const CommandLine& line, std::ostream& out, std::ostream& err) {
    LogScope log("AddrixCli::Scan");
    HostNames& names = services.hostNames;
    // The refusal is checked before anything is sent, so a refused plan sends no request at all.
    const ScanPlan plan = PlanScan(names, services.network.GetAdapters(), line.interface, line.maxHosts);
    if (plan.refusal) {
        err << "addrix-cli: " << *plan.refusal << "\n";
        return kExitInvalidInput;
    }
    // A prefix given on the command line wins over the stored one.
    const std::string prefix = line.prefix.value_or(LoadStoredText(kIdsSerialNumberPrefix));

    std::vector<ScanRecord> found;
    for (const ScanSweep& sweep : plan.sweeps) {
        log.Trace("Sweeping %s on %s, %zu addresses", sweep.subnet.c_str(), sweep.interface.c_str(),
                  sweep.targets.size());
        auto answers = services.network.SweepArp(sweep.interface, sweep.ownAddress, sweep.targets, kRequestsPerSecond, kLingerMs);
        // A failure on any sweep ends the command at once, and hosts found by earlier sweeps are
        // not printed.
        if (!answers) {
            log.Error("Cannot sweep %s", sweep.interface.c_str());
            err << "addrix-cli: cannot send ARP requests";
            if (!sweep.interface.empty()) err << " on " << sweep.interface;
            err << " (" << ThisSystemsHelp().sweepNeeds << ")\n";
            return kExitToolFailure;
        }
        for (const ArpSweepAnswer& answer : *answers) {
            const bool maker = MacHasPrefix(answer.mac, prefix);
            if (!maker && !line.all) continue;
            // Microseconds become milliseconds: 1534 us is stored as 1.534 and printed as "1.53
            // ms". The maker flag is stored with each record.
            found.push_back({Dotted(HostOrder(answer.address)), MacText(answer.mac), answer.roundTripUs / 1000.0, maker,
                             sweep.interface});
        }
    }
    std::sort(found.begin(), found.end(), [&names](const ScanRecord& a, const ScanRecord& b) {
        return HostOrder(names.InetAddr(a.address.c_str())) < HostOrder(names.InetAddr(b.address.c_str()));
    });
    for (const ScanRecord& host : found) {
        if (line.json) {
            out << ScanJson(host) << "\n";
        } else {
            out << FormatText("%-15s  %s  %8.2f ms  %s", host.address.c_str(), host.mac.c_str(), host.rttMs,
                              host.interface.c_str())
                << "\n";
        }
    }
    out.flush();
    return kExitDone;
}

}  // namespace AddrixCli
