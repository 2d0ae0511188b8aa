/*
 * Supplies the Windows wording for the system-specific parts of the usage help. Clean works from
 * the journal of added entries kept under %ProgramData%. Set, batch and clean need an elevated
 * prompt, while home and scan do not. Ctrl-C gives status 130, and the console's other ways of
 * ending give 143. One feature is not offered because it needs a packet driver.
 */
#include "cli/PlatformHelp.h"

const PlatformHelp& ThisSystemsHelp() {
    // One static, built on the first call; the returned reference stays valid until the process
    // ends.
    static const PlatformHelp help{
        "      removes the neighbour entries that a run of addrix-cli or of the dialog\n"
        "      added and left behind when it was killed, as its journal in\n"
        "      %ProgramData%\\Addrix\\entries records them, and lists them. An entry\n"
        "      whose run is alive is kept; entries without a record are never touched.\n",
        "set, batch and clean change the neighbour (ARP) table, which needs an\n"
        "administrator's rights: run them from an elevated prompt (Command Prompt or\n"
        "PowerShell started with \"Run as administrator\"). home and scan need none.\n",
        "5 no device answers at ADDRESS (home); 6 another run, of this program or\n"
        "of the dialog, holds ADDRESS; 130 when Ctrl-C cancelled it, 143 when\n"
        "Ctrl-Break, closing the console window, logging off or shutting down did\n"
        "(the neighbour entries are removed first).",
        "SendARP of the system's IP helper library is missing or refuses to send, "
        "as under Wine",
        "      Not offered on Windows yet: it needs a packet driver.\n",
    };
    return help;
}
