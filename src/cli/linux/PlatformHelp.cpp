/*
 * Supplies the Linux wording for the parts of the usage help that differ by system: what clean
 * removes, the rights needed for sending and for the neighbour table, the extra exit statuses, and
 * two texts that name CAP_NET_RAW as a requirement. The strings fill the PlatformHelp aggregate in
 * the order of its members.
 */
#include "cli/PlatformHelp.h"

const PlatformHelp& ThisSystemsHelp() {
    // Built once, on the first call, and returned by reference for the rest of the run. The signal
    // statuses are 128 plus the signal's number: SIGINT is 2, giving 130, and SIGTERM is 15,
    // giving 143.
    static const PlatformHelp help{
        "      removes the neighbour entries that a run of addrix-cli or of the dialog\n"
        "      added and left behind when it was killed (tag 173: ip neigh show proto\n"
        "      173), and lists them. An entry whose run is alive is kept; entries\n"
        "      without the tag are never touched.\n",
        "Sending ICMP echo and ARP and changing the neighbour (ARP) table need root,\n"
        "or CAP_NET_RAW and CAP_NET_ADMIN.\n",
        "5 no device answers at ADDRESS (home); 6 another run, of this program or\n"
        "of the dialog, holds ADDRESS; 128 plus the signal's number when SIGINT,\n"
        "SIGTERM, SIGHUP, SIGQUIT or another signal that would end it cancelled it\n"
        "(130, 143, 129, 131; the neighbour entries are removed first).",
        "this needs CAP_NET_RAW, and a system that offers it",
        "      Needs CAP_NET_RAW.\n",
    };
    return help;
}
