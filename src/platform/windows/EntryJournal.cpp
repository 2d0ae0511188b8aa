#include "platform/windows/EntryJournal.h"

#include "platform/windows/SecurityAttributes.h"
#include "platform/windows/WindowsApi.h"
#include "support/Format.h"
#include "support/Log.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

constexpr char kHeader[] = "addrix neighbour entry 1";
constexpr char kSuffix[] = ".entry";
// Larger than any record: such a file is not one of ours.
constexpr DWORD kMaxRecordSize = 1024;

// An address in its canonical dotted form, and only that form.
std::optional<IPv4Address> ParseAddress(const std::string& text) {
    unsigned octets[4] = {};
    char end = 0;
    if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &octets[0], &octets[1], &octets[2], &octets[3], &end) != 4)
        return std::nullopt;
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        if (octets[i] > 255) return std::nullopt;
        bytes[i] = static_cast<uint8_t>(octets[i]);
    }
    uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, bytes, sizeof networkOrder);
    const IPv4Address address(networkOrder);
    if (address.ToText() != text) return std::nullopt;
    return address;
}

// A decimal number of 1 to 10 digits that fits 32 bits, without sign or leading zero.
std::optional<uint32_t> ParseNumber(const std::string& text) {
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<uint32_t>(value);
}

// The value of the line "key=value", if the line is that.
std::optional<std::string> Field(const std::string& line, const char* key) {
    const std::string prefix = std::string(key) + "=";
    if (line.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return line.substr(prefix.size());
}

std::string SerialDigits(const MacAddress& mac) {
    const MacAddress::Bytes& b = mac.GetBytes();
    return FormatText("%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
}

// The journal's folders and records: owned by the Administrators group,
// open to SYSTEM and Administrators alone, and inheriting nothing from the
// folder above, whose rules let any user create files.
constexpr char kFolderSecurity[] = "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr char kRecordSecurity[] = "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)";

// Why a file or folder is not trusted; empty when it is.
std::string Distrust(const std::optional<FileFacts>& facts) {
    if (!facts) return "its owner cannot be read";
    if (facts->reparsePoint) return "it is a reparse point (a junction or a link)";
    if (!facts->ownedBySystemOrAdministrators) return "it is owned by neither SYSTEM nor Administrators";
    return {};
}

}  // namespace

// The journal's folder and the one above it, each opened without sharing
// deletion, so that neither can be renamed or replaced while they are held,
// and each checked before the journal believes anything in it.
class EntryJournal::OpenFolders {
public:
    enum class State { Trusted, Missing, Refused };

    // `create`: folders that are missing are made, with the journal's rules.
    OpenFolders(const EntryJournal& journal, bool create) {
        const std::string& folder = journal.folder_;
        const size_t above = folder.rfind('\\');
        std::vector<std::string> levels;
        if (above != std::string::npos && above > 2) levels.push_back(folder.substr(0, above));
        levels.push_back(folder);
        SecurityAttributes security(kFolderSecurity);
        for (const std::string& level : levels) {
            if (create && (security.Get() == nullptr ||
                           (!::CreateDirectoryA(level.c_str(), security.Get()) &&
                            ::GetLastError() != ERROR_ALREADY_EXISTS))) {
                GlobalLogScope.Error("EntryJournal - cannot create the folder '%s'", level.c_str());
                state = State::Refused;
                return;
            }
            HANDLE handle = ::CreateFileA(level.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
                    state = State::Missing;
                } else {
                    GlobalLogScope.Error("EntryJournal - cannot open the folder '%s', error %lu", level.c_str(),
                                         error);
                    state = State::Refused;
                }
                return;
            }
            handles_.push_back(handle);
            const std::string distrust = Distrust(journal.facts_(handle, level));
            if (!distrust.empty()) {
                GlobalLogScope.Error("EntryJournal - refusing the folder '%s': %s; the journal is not used",
                                     level.c_str(), distrust.c_str());
                state = State::Refused;
                return;
            }
        }
        state = State::Trusted;
    }
    ~OpenFolders() {
        for (HANDLE handle : handles_) ::CloseHandle(handle);
    }
    OpenFolders(const OpenFolders&) = delete;
    OpenFolders& operator=(const OpenFolders&) = delete;

    State state = State::Refused;

private:
    std::vector<HANDLE> handles_;
};

std::string EntryJournal::DefaultFolder() {
    wchar_t* programData = nullptr;
    std::string folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData))) {
        // In the code page of the ANSI calls, and only where it converts
        // exactly: a path that does not could name another folder.
        BOOL lossy = FALSE;
        const int size =
            ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, programData, -1, nullptr, 0, nullptr, &lossy);
        if (size > 1 && !lossy) {
            folder.resize(static_cast<size_t>(size));
            ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, programData, -1, folder.data(), size, nullptr,
                                  &lossy);
            folder.resize(static_cast<size_t>(size) - 1);
            if (lossy) folder.clear();
        }
    }
    ::CoTaskMemFree(programData);
    return folder.empty() ? folder : folder + "\\Addrix\\entries";
}


JournalRecord EntryJournal::OwnRecord(IPv4Address address, uint32_t interfaceIndex, const MacAddress& mac) {
    JournalRecord record{address, interfaceIndex, mac, ::GetCurrentProcessId(), {}};
    FILETIME created{}, exited{}, kernel{}, user{};
    SYSTEMTIME start{};
    if (::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user) &&
        ::FileTimeToSystemTime(&created, &start)) {
        record.processStart = FormatText("%04u-%02u-%02uT%02u:%02u:%02uZ", start.wYear, start.wMonth, start.wDay,
                                         start.wHour, start.wMinute, start.wSecond);
    } else {
        record.processStart = "unknown";
    }
    return record;
}

std::string EntryJournal::RecordText(const JournalRecord& record) {
    return FormatText("%s\naddress=%s\ninterface=%u\nmac=%s\nprocess=%u\nstarted=%s\n", kHeader,
                      record.address.ToText().c_str(), record.interfaceIndex, SerialDigits(record.mac).c_str(),
                      record.processId, record.processStart.c_str());
}

std::optional<JournalRecord> EntryJournal::ParseRecord(const std::string& text, IPv4Address fileAddress) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    if (lines.size() != 6 || lines[0] != kHeader) return std::nullopt;
    const auto address = Field(lines[1], "address");
    const auto index = Field(lines[2], "interface");
    const auto mac = Field(lines[3], "mac");
    const auto process = Field(lines[4], "process");
    const auto started = Field(lines[5], "started");
    if (!address || !index || !mac || !process || !started) return std::nullopt;
    const auto parsedAddress = ParseAddress(*address);
    const auto parsedInterface = ParseNumber(*index);
    const auto parsedMac = MacAddress::FromSerialNumber(mac->c_str());
    const auto parsedProcess = ParseNumber(*process);
    const bool startIsPlain = !started->empty() && started->size() <= 32 &&
                              std::all_of(started->begin(), started->end(), [](char c) {
                                  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == 'T' || c == 'Z' ||
                                         c == ':' || c == '-';
                              });
    if (!parsedAddress || *parsedAddress != fileAddress || !parsedInterface || !parsedMac || !parsedMac->IsDevice() ||
        !parsedProcess || !startIsPlain)
        return std::nullopt;
    JournalRecord record{*parsedAddress, *parsedInterface, *parsedMac, *parsedProcess, *started};
    // Anything but the exact text this program writes is someone else's.
    if (RecordText(record) != text) return std::nullopt;
    return record;
}

std::string EntryJournal::PathOf(IPv4Address address) const { return folder_ + "\\" + address.ToText() + kSuffix; }

EntryJournal::FileText EntryJournal::TrustedText(const std::string& path) const {
    FileText result;
    // The link itself is opened, never what it points to.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return result;
    const std::string distrust = Distrust(facts_(file, path));
    if (!distrust.empty()) {
        GlobalLogScope.Error("EntryJournal - refusing '%s': %s", path.c_str(), distrust.c_str());
        result.refused = true;
        ::CloseHandle(file);
        return result;
    }
    std::string text(kMaxRecordSize + 1, '\0');
    DWORD read = 0;
    const BOOL ok = ::ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    ::CloseHandle(file);
    if (!ok || read > kMaxRecordSize) return result;
    text.resize(read);
    result.text = std::move(text);
    return result;
}


bool EntryJournal::Write(const JournalRecord& record) const {
    const LogScope log("EntryJournal::Write");
    if (folder_.empty()) {
        log.Error("The system names no folder for the journal");
        return false;
    }
    const OpenFolders folders(*this, true);
    if (folders.state != OpenFolders::State::Trusted) return false;
    const std::string path = PathOf(record.address);
    const std::string partial = path + ".new";
    const std::string text = RecordText(record);
    SecurityAttributes security(kRecordSecurity);
    // A file of that name left by a crash goes first (a link: the link
    // itself): the new one is made new, never written through a link.
    ::DeleteFileA(partial.c_str());
    HANDLE file = security.Get() == nullptr
                      ? INVALID_HANDLE_VALUE
                      : ::CreateFileA(partial.c_str(), GENERIC_WRITE, 0, security.Get(), CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        log.Error("Cannot write '%s'", partial.c_str());
        return false;
    }
    DWORD written = 0;
    const bool whole = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                       written == text.size() && ::FlushFileBuffers(file);
    ::CloseHandle(file);
    // Renamed into place whole, so that a crash leaves no half record.
    if (!whole || !::MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFileA(partial.c_str());
        log.Error("Cannot write '%s'", path.c_str());
        return false;
    }
    log.Trace("Recorded '%s' for '%s' on interface %u", record.address.ToText().c_str(),
              record.mac.ToText().c_str(), record.interfaceIndex);
    return true;
}

std::optional<JournalRecord> EntryJournal::Find(IPv4Address address) const {
    if (folder_.empty()) return std::nullopt;
    const OpenFolders folders(*this, false);
    if (folders.state != OpenFolders::State::Trusted) return std::nullopt;
    const FileText file = TrustedText(PathOf(address));
    if (!file.text) return std::nullopt;
    std::optional<JournalRecord> record = ParseRecord(*file.text, address);
    if (!record) GlobalLogScope.Error("EntryJournal - skipping '%s', not a record of ours", PathOf(address).c_str());
    return record;
}

bool EntryJournal::Remove(IPv4Address address) const {
    if (folder_.empty()) return true;
    const OpenFolders folders(*this, false);
    if (folders.state == OpenFolders::State::Missing) return true;
    if (folders.state == OpenFolders::State::Refused) return false;
    const std::string path = PathOf(address);
    if (::DeleteFileA(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    GlobalLogScope.Error("EntryJournal - cannot delete '%s'", path.c_str());
    return false;
}

std::vector<JournalRecord> EntryJournal::ReadAll() const {
    const LogScope log("EntryJournal::ReadAll");
    std::vector<JournalRecord> records;
    if (folder_.empty()) return records;
    const OpenFolders folders(*this, false);
    if (folders.state != OpenFolders::State::Trusted) return records;
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA((folder_ + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return records;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        const size_t suffix = name.size() > sizeof kSuffix - 1 ? name.size() - (sizeof kSuffix - 1) : 0;
        const std::optional<IPv4Address> address =
            suffix > 0 && name.compare(suffix, std::string::npos, kSuffix) == 0 ? ParseAddress(name.substr(0, suffix))
                                                                              : std::nullopt;
        std::optional<JournalRecord> record;
        if (address && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const FileText file = TrustedText(folder_ + "\\" + name);
            if (file.refused) continue;  // said why already
            if (file.text) record = ParseRecord(*file.text, *address);
        }
        if (record) {
            records.push_back(*record);
        } else {
            log.Error("Skipping '%s' in '%s', not a record of ours", name.c_str(), folder_.c_str());
        }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    std::sort(records.begin(), records.end(), [](const JournalRecord& a, const JournalRecord& b) {
        return ::ntohl(a.address.GetNetworkOrder()) < ::ntohl(b.address.GetNetworkOrder());
    });
    return records;
}
