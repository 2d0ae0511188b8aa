// The journal of the neighbour entries this program adds on Windows, whose
// table keeps no owner or tag for an entry: one small file per entry in a
// folder of the machine's common application data, written before the
// entry is added and deleted once it is removed. After a crash or a killed
// process the file is what tells an orphaned entry of ours from a
// deliberate one.
//
// The program that reads it runs elevated, and deletes entries on its word:
// the folders it makes (the journal's and the one above it) are owned by the
// Administrators group with a protected access list for SYSTEM and
// Administrators alone, and a folder or record that is owned by anyone else
// or is a reparse point (a junction, a link) is refused with a log line. A
// refused folder leaves the journal unusable: nothing is written, read or
// deleted through it.
#pragma once

#include "platform/windows/FileTrust.h"
#include "values/IPv4Address.h"
#include "values/MacAddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One entry as its run recorded it.
struct JournalRecord {
    IPv4Address address;
    uint32_t interfaceIndex = 0;
    MacAddress mac;
    uint32_t processId = 0;
    // When the recording process started, UTC: "2026-12-13T03:40:07Z".
    std::string processStart;
};

class EntryJournal {
public:
    // `folder` without a trailing separator; `facts` judges its files.
    explicit EntryJournal(std::string folder, FileFactsQuery facts = ReadFileFacts)
        : folder_(std::move(folder)), facts_(std::move(facts)) {}

    // Addrix\entries in the machine's program data folder, as the shell names
    // it (never an environment variable, which the caller may set); empty
    // when the shell names none.
    static std::string DefaultFolder();
    // A record for `address` by this process: its id and start time.
    static JournalRecord OwnRecord(IPv4Address address, uint32_t interfaceIndex, const MacAddress& mac);

    // Writes the record for its address, replacing an earlier one, folders
    // created as needed; false when it could not be written whole.
    bool Write(const JournalRecord& record) const;
    // The record for `address`, if a sound one is there.
    std::optional<JournalRecord> Find(IPv4Address address) const;
    // Deletes the record for `address`; true also when there was none.
    bool Remove(IPv4Address address) const;
    // Every sound record, in the order of their addresses. Files that are
    // not sound records (damaged, foreign, misnamed) are skipped, each with
    // a log line, and left where they are.
    std::vector<JournalRecord> ReadAll() const;

    // The text of a record, and the record of a text: nothing when the text
    // is not exactly what RecordText writes for the address `fileAddress`.
    static std::string RecordText(const JournalRecord& record);
    static std::optional<JournalRecord> ParseRecord(const std::string& text, IPv4Address fileAddress);

    const std::string& Folder() const { return folder_; }

private:
    class OpenFolders;

    // What a file of the journal holds, if it is there, small and trusted.
    struct FileText {
        std::optional<std::string> text;
        bool refused = false;  // not trusted; said why in the log
    };

    std::string PathOf(IPv4Address address) const;
    FileText TrustedText(const std::string& path) const;

    std::string folder_;
    FileFactsQuery facts_;
};
