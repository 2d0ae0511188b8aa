#include "platform/windows/EntryJournal.h"

#include "platform/windows/WindowsApi.h"
#include "support/Format.h"
#include "support/Log.h"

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

// Creates `folder` and the folders above it that are missing.
bool MakeFolders(const std::string& folder) {
    for (size_t at = folder.find('\\', 3); ; at = folder.find('\\', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (!::CreateDirectoryA(part.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
        if (at == std::string::npos) return true;
    }
}

// The whole of a small file; nothing when it cannot be read or is too large.
std::optional<std::string> ReadSmallFile(const std::string& path) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string text(kMaxRecordSize + 1, '\0');
    DWORD read = 0;
    const BOOL ok = ::ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    ::CloseHandle(file);
    if (!ok || read > kMaxRecordSize) return std::nullopt;
    text.resize(read);
    return text;
}

}  // namespace

std::string EntryJournal::DefaultFolder() {
    char folder[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableA("ProgramData", folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) return {};
    return std::string(folder, length) + "\\Addrix\\entries";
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

bool EntryJournal::Write(const JournalRecord& record) const {
    const LogScope log("EntryJournal::Write");
    if (folder_.empty() || !MakeFolders(folder_)) {
        log.Error("Cannot create the folder '%s'", folder_.c_str());
        return false;
    }
    const std::string path = PathOf(record.address);
    const std::string partial = path + ".new";
    const std::string text = RecordText(record);
    HANDLE file = ::CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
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
    const std::optional<std::string> text = ReadSmallFile(PathOf(address));
    if (!text) return std::nullopt;
    std::optional<JournalRecord> record = ParseRecord(*text, address);
    if (!record) GlobalLogScope.Error("EntryJournal - skipping '%s', not a record of ours", PathOf(address).c_str());
    return record;
}

bool EntryJournal::Remove(IPv4Address address) const {
    if (folder_.empty()) return true;
    const std::string path = PathOf(address);
    if (::DeleteFileA(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    GlobalLogScope.Error("EntryJournal - cannot delete '%s'", path.c_str());
    return false;
}

std::vector<JournalRecord> EntryJournal::ReadAll() const {
    const LogScope log("EntryJournal::ReadAll");
    std::vector<JournalRecord> records;
    if (folder_.empty()) return records;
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
            if (const auto text = ReadSmallFile(folder_ + "\\" + name)) record = ParseRecord(*text, *address);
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
