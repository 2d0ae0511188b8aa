/*
 * Turns missing network rights, or a refused change of the neighbour table, into a user-facing
 * text loaded from the string resources. It fills that text's macros with the missing capability
 * names, the program path or the system's own message.
 */
#include "net/NetworkRightsWarning.h"

#include "platform/Platform.h"
#include "support/Format.h"
#include "support/Macros.h"
#include "support/StringIds.h"

#include <algorithm>
#include <cctype>

std::string NetworkRightsWarning(const NetworkRights& rights, bool needsNeighbours, const std::string& program) {
    const bool missingNeighbours = needsNeighbours && !rights.canChangeNeighbours;
    // The check that an address is free sends ARP probes of its own.
    const bool missingRaw = !rights.canSendEcho || (needsNeighbours && !rights.canProbeArp);
    // Nothing is said when every right that is needed is present.
    if (!missingRaw && !missingNeighbours) return std::string();
    // An elevated token grants every right at once.
    if (rights.grant == NetworkRights::Grant::Elevation) return LoadText(kIdsElevationMissing);
    std::string missing;
    if (missingRaw) missing = "CAP_NET_RAW";
    // Example: echo allowed, but neither ARP probing nor neighbour changes while neighbours are
    // needed, gives "CAP_NET_RAW, CAP_NET_ADMIN".
    if (missingNeighbours) missing += missing.empty() ? "CAP_NET_ADMIN" : ", CAP_NET_ADMIN";
    return LoadTextWithMacros(kIdsNetworkRightsMissing, "RIGHTS=%s;PROGRAM=%s", missing.c_str(), program.c_str());
}

std::string RefusalReason(uint32_t code, OperatingSystem& system, Network& network, Programs& programs) {
    // Tested first, so a permission error under an elevation grant never reaches the Linux texts.
    if (system.IsPermissionError(code) && network.GetNetworkRights().grant == NetworkRights::Grant::Elevation)
        return LoadText(kIdsElevationMissing);
    OsVersion version;
    const bool linux = system.GetOsVersion(version) && version.platformId == kPlatformOther;
    if (linux && system.IsPermissionError(code)) {
        const std::string program = programs.GetProgramPath();
        // A prefix test: "/usr/local/bin/tool" selects the group text, while a path in a build
        // tree selects the capability text.
        const bool installed = program.rfind("/usr/", 0) == 0;
        return LoadTextWithMacros(installed ? kIdsRefusedForGroup : kIdsRefusedForCapability, "PROGRAM=%s",
                                  program.c_str());
    }
    std::string reason = system.GetErrorMessage(code).value_or(FormatText("error %u", static_cast<unsigned>(code)));
    // A macro value ends at a ';', and system texts may end in a line break.
    std::replace(reason.begin(), reason.end(), ';', ',');
    while (!reason.empty() && std::isspace(static_cast<unsigned char>(reason.back()))) reason.pop_back();
    return LoadTextWithMacros(kIdsRefusedBySystem, "REASON=%s", reason.c_str());
}
