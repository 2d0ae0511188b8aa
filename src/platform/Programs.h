// This program and the others it starts: its own file and version, the
// job's helper and its rights, starting a program, opening a URL in the
// browser, and giving up the network rights before a program that must not
// have them.
#pragma once

#include "platform/NetworkRights.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The four numbers of a file version record.
struct FileVersion {
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;
    uint16_t revision = 0;
};

// How a program started by this one ended.
struct ProgramExit {
    bool signalled = false;  // ended by a signal rather than by its own exit
    int code = 0;            // its exit status, or the signal's number
};

// A program started by this one: its standard input is a pipe only this
// handle holds, and its output and error output are read line by line.
// ReadLine belongs to one thread; CloseInput and Kill may come from another.
class ChildProgram {
public:
    enum class Stream { Output, Error };
    enum class ReadStatus {
        Line,      // `line` and `stream` hold a whole line, without its break
        TimedOut,  // nothing came within the time
        Ended,     // both streams are closed: the program is ending or gone
    };

    // Kills the program if it still runs, and reaps it.
    virtual ~ChildProgram() = default;
    virtual ReadStatus ReadLine(std::string& line, Stream& stream, uint32_t timeoutMs) = 0;
    // Closes the program's standard input, its sign to stop (see addrix-cli
    // set --stop-on-eof). Idempotent.
    virtual void CloseInput() = 0;
    // Ends the program at once, whatever it is doing.
    virtual void Kill() = 0;
    // Waits up to `timeoutMs` for the program to end; how it ended, if it has.
    virtual std::optional<ProgramExit> Wait(uint32_t timeoutMs) = 0;
};

class Programs {
public:
    virtual ~Programs() = default;

    // --- This program --------------------------------------------------------
    // The path of the running program's file; empty when unknown.
    virtual std::string GetProgramPath() = 0;
    // The file version of the running program, if it carries one.
    virtual std::optional<FileVersion> GetFileVersion() = 0;
    // Opens a URL in the default web browser; false when that failed.
    virtual bool OpenUrl(const std::string& url) = 0;

    // --- The job's helper and other programs ------------------------------------
    // Where a front end holds no network right itself, the program that
    // holds them and runs its jobs (Linux: addrix-cli, beside the program);
    // empty where jobs run in the front end's own process.
    virtual std::string GetJobHelperPath() = 0;
    // Whether this user may start the program at `path`.
    virtual bool MayRunProgram(const std::string& path) = 0;
    // The network rights a process started from `path` by this user holds.
    virtual NetworkRights GetProgramRights(const std::string& path) = 0;
    // Gives up for good the network rights this process holds by itself
    // (Linux: its capabilities), before it starts a program that must not
    // have them; where rights come with the whole process's token (Windows)
    // there is nothing to give up. False when the system refused.
    virtual bool DropNetworkRights() = 0;
    // Starts `path` with `arguments` (after the program's own name) and an
    // empty environment; null when it could not be started, with the last
    // error set.
    virtual std::unique_ptr<ChildProgram> StartProgram(const std::string& path,
                                                       const std::vector<std::string>& arguments) = 0;
};
