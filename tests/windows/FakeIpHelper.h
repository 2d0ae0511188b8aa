// Stand-ins for the IP helper calls, answering as a real Windows system
// would where Wine cannot: a neighbour table that CreateIpNetEntry2 and
// DeleteIpNetEntry2 change and GetIpNetTable reads, chosen refusals (access
// denied, not supported), and a SendARP that answers from a list, refuses,
// or holds its answer until released. The calls are plain functions, as
// the table takes them, so they share one state; a test resets it first.
#pragma once

#include "platform/windows/IpHelper.h"
#include "platform/windows/WindowsApi.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

struct FakeIpHelper {
    // Row type of a permanent entry in the IPv4 neighbour table.
    static constexpr DWORD kStatic = 4;
    static constexpr DWORD kDynamic = 3;

    std::mutex mutex;
    DWORD bestInterface = 7;
    DWORD bestInterfaceStatus = NO_ERROR;
    DWORD createStatus = NO_ERROR;  // anything else: CreateIpNetEntry2 refuses with it
    DWORD deleteStatus = NO_ERROR;
    std::vector<MIB_IPNETROW> table;
    std::vector<MIB_IPNET_ROW2> created;
    std::vector<MIB_IPNET_ROW2> deleted;

    // SendARP: the MAC of each address that answers; the others are silent.
    std::map<IPAddr, MacAddress::Bytes> hosts;
    DWORD sendArpRefusal = NO_ERROR;  // anything else: every SendARP fails with it
    // While set, SendARP waits for `release` before it answers.
    HANDLE release = nullptr;
    HANDLE finished = nullptr;  // set by a held SendARP once it has answered
    // When each SendARP was asked, since `since`, with how many were asked by then.
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    std::vector<std::pair<std::chrono::microseconds, size_t>> arpCalls;
    std::vector<IPAddr> arpTargets;

    static FakeIpHelper& State() {
        static FakeIpHelper state;
        return state;
    }
    // Forgets every answer and record; the calls answer as a willing system.
    static void Reset() {
        FakeIpHelper& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.bestInterface = 7;
        s.bestInterfaceStatus = s.createStatus = s.deleteStatus = s.sendArpRefusal = NO_ERROR;
        s.table.clear();
        s.created.clear();
        s.deleted.clear();
        s.hosts.clear();
        s.release = s.finished = nullptr;
        s.since = std::chrono::steady_clock::now();
        s.arpCalls.clear();
        s.arpTargets.clear();
    }

    static MIB_IPNETROW Row(IPAddr address, DWORD index, const MacAddress::Bytes& mac, DWORD type) {
        MIB_IPNETROW row{};
        row.dwIndex = index;
        row.dwPhysAddrLen = static_cast<DWORD>(mac.size());
        std::memcpy(row.bPhysAddr, mac.data(), mac.size());
        row.dwAddr = address;
        row.dwType = type;
        return row;
    }

    static DWORD WINAPI GetBestInterface(IPAddr, PDWORD index) {
        std::lock_guard<std::mutex> lock(State().mutex);
        *index = State().bestInterface;
        return State().bestInterfaceStatus;
    }
    static DWORD WINAPI CreateIpNetEntry2(const MIB_IPNET_ROW2* row) {
        FakeIpHelper& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.created.push_back(*row);
        if (s.createStatus != NO_ERROR) return s.createStatus;
        const IPAddr address = row->Address.Ipv4.sin_addr.s_addr;
        if (s.Find(address, row->InterfaceIndex) != s.table.end()) return ERROR_OBJECT_ALREADY_EXISTS;
        MacAddress::Bytes mac{};
        std::memcpy(mac.data(), row->PhysicalAddress, mac.size());
        s.table.push_back(Row(address, row->InterfaceIndex, mac, kStatic));
        return NO_ERROR;
    }
    static DWORD WINAPI DeleteIpNetEntry2(const MIB_IPNET_ROW2* row) {
        FakeIpHelper& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.deleted.push_back(*row);
        if (s.deleteStatus != NO_ERROR) return s.deleteStatus;
        const auto found = s.Find(row->Address.Ipv4.sin_addr.s_addr, row->InterfaceIndex);
        if (found == s.table.end()) return ERROR_NOT_FOUND;
        s.table.erase(found);
        return NO_ERROR;
    }
    static DWORD WINAPI GetIpNetTable(PMIB_IPNETTABLE table, PULONG size, BOOL) {
        FakeIpHelper& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        const ULONG needed = static_cast<ULONG>(offsetof(MIB_IPNETTABLE, table) + sizeof(MIB_IPNETROW) * s.table.size());
        if (s.table.empty()) return ERROR_NO_DATA;
        if (table == nullptr || *size < needed) {
            *size = needed;
            return ERROR_INSUFFICIENT_BUFFER;
        }
        table->dwNumEntries = static_cast<DWORD>(s.table.size());
        std::copy(s.table.begin(), s.table.end(), table->table);
        return NO_ERROR;
    }
    static DWORD WINAPI SendArp(IPAddr destination, IPAddr, PVOID mac, PULONG length) {
        FakeIpHelper& s = State();
        HANDLE release = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.arpTargets.push_back(destination);
            s.arpCalls.emplace_back(
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - s.since),
                s.arpTargets.size());
            release = s.release;
        }
        if (release != nullptr) ::WaitForSingleObject(release, 60000);
        std::lock_guard<std::mutex> lock(s.mutex);
        DWORD status = ERROR_BAD_NET_NAME;
        if (s.sendArpRefusal != NO_ERROR) {
            status = s.sendArpRefusal;
        } else if (const auto host = s.hosts.find(destination); host != s.hosts.end() && *length >= 6) {
            std::memcpy(mac, host->second.data(), 6);
            *length = 6;
            status = NO_ERROR;
        }
        if (release != nullptr && s.finished != nullptr) ::SetEvent(s.finished);
        return status;
    }

    // The table with every call; `withEntry2` false: a system without
    // CreateIpNetEntry2 and DeleteIpNetEntry2 (before Vista, Wine).
    static IpHelperCalls Calls(bool withEntry2 = true) {
        IpHelperCalls calls;
        calls.getBestInterface = &GetBestInterface;
        calls.createIpNetEntry2 = withEntry2 ? &CreateIpNetEntry2 : nullptr;
        calls.deleteIpNetEntry2 = withEntry2 ? &DeleteIpNetEntry2 : nullptr;
        calls.getIpNetTable = &GetIpNetTable;
        calls.sendArp = &SendArp;
        return calls;
    }

private:
    std::vector<MIB_IPNETROW>::iterator Find(IPAddr address, DWORD index) {
        return std::find_if(table.begin(), table.end(),
                            [&](const MIB_IPNETROW& row) { return row.dwAddr == address && row.dwIndex == index; });
    }
};
