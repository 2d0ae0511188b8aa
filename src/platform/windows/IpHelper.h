// The calls of the IP helper library that set, remove and look up neighbour
// entries and ask by ARP, as a table of entry points. The Windows layer
// fills it from iphlpapi.dll at run time; tests fill it with stand-ins that
// answer as a real system would where Wine cannot (access denied, entry
// already there, not supported, a slow answer).
#pragma once

#include "values/MacAddress.h"
#include "platform/windows/WindowsApi.h"

#include <memory>

struct IpHelperCalls {
    using GetBestInterfaceCall = DWORD(WINAPI*)(IPAddr destination, PDWORD interfaceIndex);
    using CreateIpNetEntry2Call = DWORD(WINAPI*)(const MIB_IPNET_ROW2* row);
    using DeleteIpNetEntry2Call = DWORD(WINAPI*)(const MIB_IPNET_ROW2* row);
    using GetIpNetTableCall = DWORD(WINAPI*)(PMIB_IPNETTABLE table, PULONG size, BOOL sorted);
    using SendArpCall = DWORD(WINAPI*)(IPAddr destination, IPAddr source, PVOID mac, PULONG length);
    using GetIpForwardTableCall = DWORD(WINAPI*)(PMIB_IPFORWARDTABLE table, PULONG size, BOOL sorted);

    // Each null where the library lacks it (CreateIpNetEntry2 and
    // DeleteIpNetEntry2 before Vista, and under Wine).
    GetBestInterfaceCall getBestInterface = nullptr;
    CreateIpNetEntry2Call createIpNetEntry2 = nullptr;
    DeleteIpNetEntry2Call deleteIpNetEntry2 = nullptr;
    GetIpNetTableCall getIpNetTable = nullptr;
    SendArpCall sendArp = nullptr;
    GetIpForwardTableCall getIpForwardTable = nullptr;
    // Whatever the entry points live in, kept loaded as long as a copy of
    // the table is: a call left running on a helper thread keeps it too.
    std::shared_ptr<const void> source;
};

// The table filled from iphlpapi.dll through the program's library loader.
IpHelperCalls LoadIpHelperCalls();

// What one SendARP answered: its status and, on success, the MAC.
struct SendArpAnswer {
    DWORD status = ERROR_NOT_SUPPORTED;
    MacAddress::Bytes mac{};
    ULONG length = 0;

    bool Answered() const { return status == NO_ERROR && length == mac.size(); }
    // Sent, and nobody answered in the call's own time.
    bool Unanswered() const;
};

// One SendARP through `calls` (not supported when it is missing), which
// sends its request and waits for the answer itself. Uses nothing but its
// arguments, so that it may run on a thread that a cancel leaves behind.
SendArpAnswer AskByArp(const IpHelperCalls& calls, IPAddr destination, IPAddr source);
