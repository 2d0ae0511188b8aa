// Neighbour entries through the IP helper library, recorded in the journal
// of our entries, with the system's arp command where the library cannot
// set them; address locks as named mutexes; the ARP probe through SendARP.
#include "platform/windows/WindowsPlatform.h"

#include "platform/windows/Cancellable.h"
#include "platform/windows/EntryJournal.h"
#include "platform/windows/WindowsApi.h"
#include "support/Format.h"
#include "support/Log.h"
#include "support/Macros.h"
#include "support/StringIds.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Row types of the IPv4 neighbour table.
constexpr DWORD kRowInvalid = 2;
// The row type of entries the system learnt itself; CreateEntry replaces only such a row and
// treats any other type it finds as a permanent entry that is not its own.
constexpr DWORD kRowDynamic = 3;

// The lock lasts as long as this object: the destructor closes the mutex handle, and once no
// process holds one, the name is free for the next LockAddress.
class MutexAddressLock : public AddressLock {
public:
    explicit MutexAddressLock(HANDLE mutex) : mutex_(mutex) {}
    ~MutexAddressLock() override { ::CloseHandle(mutex_); }

private:
    // Created by LockAddress and owned here; never null, since LockAddress hands out no lock when
    // CreateMutexA fails.
    HANDLE mutex_;
};

// Builds the row that CreateIpNetEntry2 and DeleteIpNetEntry2 take. It holds the address in
// network order and the interface, and a physical address only when `mac` is given; a delete needs
// no MAC. The state is always permanent, so the entry is not aged out like a learnt one.
MIB_IPNET_ROW2 EntryRow(IPv4Address address, uint32_t interfaceIndex, const MacAddress* mac) {
    MIB_IPNET_ROW2 row{};
    row.Address.si_family = AF_INET;
    row.Address.Ipv4.sin_family = AF_INET;
    row.Address.Ipv4.sin_addr.s_addr = address.GetNetworkOrder();
    row.InterfaceIndex = interfaceIndex;
    if (mac != nullptr) {
        // The MAC's bytes fill the start of the row's field, and the length says how many count:
        // for a six-byte MAC the length is 6.
        std::memcpy(row.PhysicalAddress, mac->GetBytes().data(), mac->GetBytes().size());
        row.PhysicalAddressLength = static_cast<ULONG>(mac->GetBytes().size());
    }
    row.State = NlnsPermanent;
    return row;
}

// The table's entry for `address` (on `interfaceIndex`, unless 0); nothing
// when there is none, or the table cannot be read.
struct TableEntry {
    // True once the table was read, even when it was empty. It stays false when the call is
    // missing, fails, or the table keeps growing, so callers can tell "no entry" from "cannot
    // tell".
    bool readable = false;
    // The first row that matches the address and interface; empty when none does.
    std::optional<MIB_IPNETROW> row;
};

// The usual two calls: the first, with no buffer, asks for the size, and the second reads into a
// zeroed buffer of that size; the rows are then scanned for the address.
TableEntry LookUpEntry(const IpHelperCalls& calls, IPv4Address address, uint32_t interfaceIndex) {
    TableEntry entry;
    if (calls.getIpNetTable == nullptr) return entry;
    // The table may grow between the two calls: a few tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        ULONG size = 0;
        DWORD status = calls.getIpNetTable(nullptr, &size, FALSE);
        // ERROR_NO_DATA on the size query means an empty table: it is readable, but it holds no
        // entry.
        if (status == ERROR_NO_DATA) {
            entry.readable = true;
            return entry;
        }
        // Any other answer, or a size too small for even the table's header, leaves the entry
        // unreadable.
        if (status != ERROR_INSUFFICIENT_BUFFER || size < sizeof(MIB_IPNETTABLE)) return entry;
        // A failed allocation gives an unreadable entry instead of throwing.
        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]());
        if (!buffer) return entry;
        auto* table = reinterpret_cast<MIB_IPNETTABLE*>(buffer.get());
        status = calls.getIpNetTable(table, &size, FALSE);
        // The table grew after its size was taken, so the next try asks again; after three such
        // tries the entry is left unreadable.
        if (status == ERROR_INSUFFICIENT_BUFFER) continue;
        if (status != NO_ERROR) return entry;
        entry.readable = true;
        // The number of rows the returned size really holds, so a larger count is never followed
        // past the buffer's end. For example, a size of the header offset plus three rows gives
        // room 3, whatever dwNumEntries says.
        const size_t room = (size - offsetof(MIB_IPNETTABLE, table)) / sizeof(MIB_IPNETROW);
        for (size_t i = 0; i < table->dwNumEntries && i < room; ++i) {
            const MIB_IPNETROW& row = table->table[i];
            // Invalid rows count as absent. Interface 0 matches a row on any interface.
            if (row.dwAddr != address.GetNetworkOrder() || row.dwType == kRowInvalid) continue;
            if (interfaceIndex != 0 && row.dwIndex != interfaceIndex) continue;
            entry.row = row;
            break;
        }
        return entry;
    }
    return entry;
}

// The lengths are compared first, so a row whose address is longer or shorter never matches, even
// when its leading bytes agree.
bool HasMac(const MIB_IPNETROW& row, const MacAddress& mac) {
    return row.dwPhysAddrLen == mac.GetBytes().size() &&
           std::memcmp(row.bPhysAddr, mac.GetBytes().data(), mac.GetBytes().size()) == 0;
}

}  // namespace

// The code in hexadecimal, followed by the system's text when there is one (code 5 gives "0x5, "
// and then the text). The line break the system appends is trimmed, so each log entry stays on one
// line.
std::string WindowsPlatform::ErrorText(uint32_t code) {
    const std::optional<std::string> message = GetErrorMessage(code);
    std::string text = message ? FormatText("0x%X, %s", code, message->c_str()) : FormatText("0x%X", code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

bool WindowsPlatform::RunArp(const std::string& parameters) {
    const LogScope log("WindowsPlatform::RunArp");
    // A configured command is used as it is given. Otherwise the system folder's arp.exe is taken
    // by its full path, quoted so that a folder with spaces stays one program name.
    std::string program = settings_.arpProgram;
    if (program.empty()) {
        char folder[MAX_PATH] = {};
        const UINT length = ::GetSystemDirectoryA(folder, sizeof folder);
        program = length > 0 && length < sizeof folder ? "\"" + std::string(folder, length) + "\\arp.exe\"" : "arp.exe";
    }
    // The parameters follow the program unchanged. CreateProcessA, given no application name,
    // takes the program from this line and needs a writable buffer, hence data() on a local
    // string.
    std::string commandLine = program + " " + parameters;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No handles are inherited and no console window opens.
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &process)) {
        log.Error("Cannot start '%s': %s", commandLine.c_str(), ErrorText(::GetLastError()).c_str());
        return false;
    }
    ::CloseHandle(process.hThread);
    DWORD exitCode = 0;
    // Waits at most arpWaitMs (10000 by default). A timeout and a failed wait both count as the
    // command not having ended.
    const bool ended = ::WaitForSingleObject(process.hProcess, settings_.arpWaitMs) == WAIT_OBJECT_0;
    if (!ended) {
        log.Error("'%s' did not end within %u ms", commandLine.c_str(), static_cast<unsigned>(settings_.arpWaitMs));
        ::TerminateProcess(process.hProcess, 1);
    } else if (!::GetExitCodeProcess(process.hProcess, &exitCode)) {
        // An exit code that cannot be read counts as failure.
        exitCode = 1;
    }
    ::CloseHandle(process.hProcess);
    if (ended && exitCode != 0) log.Error("'%s' exited with %lu", commandLine.c_str(), exitCode);
    return ended && exitCode == 0;
}

// Needs createIpNetEntry2 and a non-zero interface, which SetNeighbour checks first. On
// ERROR_OBJECT_ALREADY_EXISTS the table is looked up, and unless a row of another type than
// dynamic is found (an unreadable table included), the old entry is deleted and the create runs
// once more; that second status decides.
bool WindowsPlatform::CreateEntry(const IpHelperCalls& calls, IPv4Address address, uint32_t interfaceIndex,
                                  const MacAddress& mac) {
    const LogScope log("WindowsPlatform::SetNeighbour");
    const MIB_IPNET_ROW2 row = EntryRow(address, interfaceIndex, &mac);
    DWORD status = calls.createIpNetEntry2(&row);
    if (status == ERROR_OBJECT_ALREADY_EXISTS) {
        // The system's own (dynamic) entry gives way; a permanent one is
        // someone's deliberate entry (one of ours left by a crash has gone
        // with the recovery before), and stays.
        const TableEntry existing = LookUpEntry(calls, address, interfaceIndex);
        if (existing.row && existing.row->dwType != kRowDynamic) {
            log.Error("'%s' already has a permanent entry, which is not ours to replace", address.ToText().c_str());
            return false;
        }
        const MIB_IPNET_ROW2 old = EntryRow(address, interfaceIndex, nullptr);
        // The delete's own status is not checked: the second create shows whether the way was
        // cleared.
        if (calls.deleteIpNetEntry2 != nullptr) calls.deleteIpNetEntry2(&old);
        status = calls.createIpNetEntry2(&row);
    }
    if (status == NO_ERROR) return true;
    log.Error("CreateIpNetEntry2 for '%s' on interface %u failed: %s", address.ToText().c_str(),
              static_cast<unsigned>(interfaceIndex), ErrorText(status).c_str());
    // Access denied adds the string table's text about elevation, since changing entries needs an
    // elevated token.
    if (status == ERROR_ACCESS_DENIED) log.Error("%s", LoadText(kIdsElevationMissing).c_str());
    return false;
}

bool WindowsPlatform::SetNeighbour(IPv4Address address, const MacAddress& mac) {
    const LogScope log("WindowsPlatform::SetNeighbour");
    const IpHelperCalls calls = settings_.ipHelper();
    // Interface 0 is left when getBestInterface is missing. The entry then goes to the arp
    // command, and the lookup matches any interface.
    DWORD interfaceIndex = 0;
    if (calls.getBestInterface != nullptr) {
        const DWORD status = calls.getBestInterface(address.GetNetworkOrder(), &interfaceIndex);
        if (status != NO_ERROR) {
            log.Error("No route to '%s': %s", address.ToText().c_str(), ErrorText(status).c_str());
            return false;
        }
    }
    // Recorded first: an entry that a crash leaves behind is then known as ours.
    const EntryJournal journal(settings_.journalFolder, settings_.journalFileFacts);
    // No record, no entry: a journal that cannot be written stops the call before the table is
    // touched.
    if (!journal.Write(EntryJournal::OwnRecord(address, interfaceIndex, mac))) return false;
    bool added = false;
    if (calls.createIpNetEntry2 != nullptr && interfaceIndex != 0) {
        added = CreateEntry(calls, address, interfaceIndex, mac);
    } else {
        log.Trace("No CreateIpNetEntry2 here: the arp command adds the entry");
        added = RunArp(FormatText("-s %s %s", address.ToText().c_str(), mac.ToText().c_str()));
        // An arp that reports success without adding anything (Wine's) must
        // not pass for one that did: the table has the last word.
        const TableEntry entry = LookUpEntry(calls, address, interfaceIndex);
        // Only a readable table can overrule the command; when it cannot be read, the exit code
        // stands.
        if (added && entry.readable && !(entry.row && HasMac(*entry.row, mac))) {
            log.Error("The arp command ended without error, but the table has no entry binding '%s' to '%s'",
                      address.ToText().c_str(), mac.ToText().c_str());
            added = false;
        }
    }
    // A failed add removes the record again, so the journal keeps no record of an entry this call
    // did not make.
    if (!added) journal.Remove(address);
    return added;
}

bool WindowsPlatform::RemoveNeighbour(IPv4Address address) {
    const LogScope log("WindowsPlatform::RemoveNeighbour");
    const EntryJournal journal(settings_.journalFolder, settings_.journalFileFacts);
    const std::optional<JournalRecord> record = journal.Find(address);
    if (!record) {
        log.Trace("No record of an entry for '%s': nothing of ours to remove", address.ToText().c_str());
        // Nothing recorded counts as success, so a second removal of the same address does no
        // harm.
        return true;
    }
    const IpHelperCalls calls = settings_.ipHelper();
    const TableEntry current = LookUpEntry(calls, address, record->interfaceIndex);
    // An unreadable table is taken to mean the entry may still be ours, and the removal goes
    // ahead.
    if (current.readable && (!current.row || !HasMac(*current.row, record->mac))) {
        // Gone, or bound to another MAC since: not ours any more.
        log.Trace("The entry for '%s' no longer binds '%s'; only its record goes", address.ToText().c_str(),
                  record->mac.ToText().c_str());
        return journal.Remove(address);
    }
    bool removed = false;
    if (calls.deleteIpNetEntry2 != nullptr && record->interfaceIndex != 0) {
        const MIB_IPNET_ROW2 row = EntryRow(address, record->interfaceIndex, nullptr);
        const DWORD status = calls.deleteIpNetEntry2(&row);
        // ERROR_NOT_FOUND counts as removed, since no entry is what the call wants.
        removed = status == NO_ERROR || status == ERROR_NOT_FOUND;
        if (!removed)
            log.Error("DeleteIpNetEntry2 for '%s' on interface %u failed: %s", address.ToText().c_str(),
                      static_cast<unsigned>(record->interfaceIndex), ErrorText(status).c_str());
    } else {
        // Without the delete call or a recorded interface, arp -d is given only the address.
        removed = RunArp(FormatText("-d %s", address.ToText().c_str()));
    }
    // The record goes only after the entry has gone, so a failed removal keeps it for a later try.
    return removed && journal.Remove(address);
}

// Whether our entry is still in place is not read back on Windows yet: the
// job then goes on as if it were.
NeighbourCheck WindowsPlatform::CheckNeighbour(IPv4Address, const MacAddress&) { return NeighbourCheck::Unknown; }

// The journal is read afresh on each call. Interface 0 (the arp command's case) becomes an empty
// name, and any other index its decimal text: 12 gives "12".
std::vector<OwnNeighbourEntry> WindowsPlatform::ListOwnNeighbours() {
    std::vector<OwnNeighbourEntry> entries;
    for (const JournalRecord& record : EntryJournal(settings_.journalFolder, settings_.journalFileFacts).ReadAll()) {
        entries.push_back({record.address, record.mac,
                           record.interfaceIndex == 0 ? std::string() : std::to_string(record.interfaceIndex)});
    }
    return entries;
}

// One name per address: two runs on the same address meet on one mutex, while different addresses
// never block each other.
std::string WindowsPlatform::AddressLockName(IPv4Address address) { return "addrix-address-" + address.ToText(); }

std::unique_ptr<AddressLock> WindowsPlatform::LockAddress(IPv4Address address) {
    const std::optional<std::string> space = settings_.lockNamespace();
    if (!space) {
        // The error is read before logging and set again afterwards, so the logging in between
        // cannot replace it for the caller.
        const DWORD error = ::GetLastError();
        GlobalLogScope.Error("WindowsPlatform::LockAddress - the private namespace of the address locks cannot be "
                             "had: %s",
                             ErrorText(error).c_str());
        ::SetLastError(error);
        return nullptr;
    }
    // The mutex exists while any process holds a handle to it, so whoever
    // creates it owns the address; it is never acquired.
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, (*space + AddressLockName(address)).c_str());
    // A failed creation leaves CreateMutexA's last error for the caller.
    if (mutex == nullptr) return nullptr;
    // CreateMutexA also returns a handle when the mutex already exists; only the last error tells
    // the two cases apart.
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        // Held by another run, which is no failure of the system's.
        ::SetLastError(ERROR_SUCCESS);
        return nullptr;
    }
    return std::make_unique<MutexAddressLock>(mutex);
}

// A missing answer from RunCancellable is a cancel, and an answered request gives its one MAC. An
// answer that is neither answered nor unanswered was never sent. A plain unanswered request leaves
// the result as it was constructed, with no answers.
ArpProbeResult WindowsPlatform::ProbeArp(IPv4Address address, CancelEvent* cancel) {
    const LogScope log("WindowsPlatform::ProbeArp");
    // The call runs on what it owns: its copy of the table keeps the library
    // loaded, should a cancel leave it behind.
    const IpHelperCalls calls = settings_.ipHelper();
    // Everything the lambda reads is captured by value, so a thread left behind by a cancel reads
    // nothing from this frame.
    const IPAddr destination = address.GetNetworkOrder();
    const std::optional<SendArpAnswer> answer = RunCancellable<SendArpAnswer>(
        [calls, destination] { return AskByArp(calls, destination, 0); }, cancel);
    ArpProbeResult result;
    if (!answer) {
        result.status = ArpProbeResult::Status::Cancelled;
    } else if (answer->Answered()) {
        result.answers.push_back(MacAddress(answer->mac));
    } else if (!answer->Unanswered()) {
        // A missing sendArp is logged apart from the others, so the log names the missing call and
        // not a system error.
        if (calls.sendArp == nullptr) {
            log.Error("SendARP for '%s' was not sent: the system has no SendARP", address.ToText().c_str());
        } else {
            log.Error("SendARP for '%s' was not sent: %s", address.ToText().c_str(), ErrorText(answer->status).c_str());
        }
        result.status = ArpProbeResult::Status::NotSent;
    }
    return result;
}

std::unique_ptr<CancelEvent> WindowsPlatform::CreateCancelEvent() { return WindowsCancelEvent::Create(); }

void WindowsPlatform::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }
