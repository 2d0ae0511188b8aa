/*
 * Builds one diagnostic line per message (module tag, level tag, optional scope name, formatted
 * text) in a bounded stack buffer and sends it to the debugger output, a log file or both.
 * LogScope methods forward their arguments to the single Log instance's Format, which drops a
 * message early when neither sink's level admits it. The file settings are shared between
 * SetFileOutput and WriteToFile under fileMutex_. The debugger level and module tag are set
 * without that lock. Every file entry ends with the next entry's eight-digit number, which the
 * following write reads back from the file's tail to continue the count.
 */
#include "support/Log.h"

#include "support/SystemServices.h"

#include <cerrno>
#include <cstring>

// Indexed by the LogScope methods below: Error uses entry 3, Trace 6 and Debug 7.
const char* const kLogLevelTags[8] = {":::", ":I:", ":S:", ":E:", ":W:", ":F:", ":T:", ":D:"};

namespace {

const char kGlobalScopeName[] = "";

// A fixed composition area on the caller's stack that never overruns.
class LineBuffer {
public:
    // Copies only as much of text as fits below Log::kMaxLineLength and drops the rest, so used_
    // never passes that limit and the area stays terminated after every append.
    void Append(const char* text) {
        size_t room = Log::kMaxLineLength - used_;
        size_t length = std::strlen(text);
        if (length > room) length = room;
        std::memcpy(area_ + used_, text, length);
        used_ += length;
        area_[used_] = '\0';
    }

    void AppendFormatted(const char* format, va_list arguments) {
        size_t room = Log::kMaxLineLength - used_;
        // vsnprintf writes at most room characters plus a terminator but returns the full length,
        // so the next line clamps it. With room 10 and a 25-character result, 10 are kept and
        // used_ grows by 10. A negative result leaves used_ as it was.
        int length = std::vsnprintf(area_ + used_, room + 1, format, arguments);
        if (length > 0) used_ += static_cast<size_t>(length) < room ? static_cast<size_t>(length) : room;
        area_[used_] = '\0';
    }

    const char* Text() const { return area_; }

private:
    char area_[512] = {};
    size_t used_ = 0;
};

}  // namespace

// The scope whose lines carry no scope name; Format recognises it by comparing the name against
// this object's.
LogScope GlobalLogScope(kGlobalScopeName);

Log& Log::Instance() {
    // Never destroyed: a worker thread that is still running while the
    // process exits keeps logging into a live instance.
    static Log* const log = new Log;
    return *log;
}

void Log::Configure(const char* moduleTag, int debuggerLevel, int fileLevel, const char* filePath,
                    const char* backupPath) {
    moduleTag_ = moduleTag;
    SetDebuggerLevel(debuggerLevel);
    SetFileOutput(fileLevel, filePath, backupPath);
}

void Log::SetDebuggerLevel(int level) { debuggerLevel_ = level; }

// File output is on only with a positive level and a path; otherwise level 0 turns it off and both
// paths are cleared. Without a backup path RotateFile never rotates.
void Log::SetFileOutput(int fileLevel, const char* filePath, const char* backupPath) {
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (fileLevel > 0 && filePath) {
        fileLevel_ = fileLevel;
        filePath_ = filePath;
        backupPath_ = backupPath ? std::optional<std::string>(backupPath) : std::nullopt;
    } else {
        fileLevel_ = 0;
        filePath_.reset();
        backupPath_.reset();
    }
}

void Log::Format(int level, const char* levelTag, const char* scopeName, const char* format, va_list arguments) {
    // A sink takes a message whose level is at most its own level.
    if (level > debuggerLevel_ && level > fileLevel_) return;

    SystemServices* system = SystemServices::Current();
    // With no services installed nothing is written, to the file or the debugger.
    if (!system) return;
    // The caller's error state is saved here and restored after output, so code that logs between
    // a failing call and reading its error still sees the original code.
    const uint32_t savedError = system->GetLastError();
    const int savedErrno = errno;

    LineBuffer line;
    line.Append(moduleTag_.c_str());
    line.Append(levelTag);
    // With module tag "App", level tag ":E:" and scope "Net", the line begins "App:E:Net - ".
    if (scopeName != GlobalLogScope.Name()) {
        line.Append(scopeName);
        line.Append(" - ");
    }
    line.AppendFormatted(format, arguments);
    Output(level, line.Text());

    errno = savedErrno;
    system->SetLastError(savedError);
}

void Log::Output(int level, const char* line) {
    if (level <= debuggerLevel_) WriteToDebugger(line);
    if (level <= fileLevel_) WriteToFile(line);
}

void Log::WriteToDebugger(const char* line) {
    // Two bytes beyond the longest line, for the line feed and the terminator.
    char withBreak[Log::kMaxLineLength + 2];
    size_t length = std::strlen(line);
    if (length > kMaxLineLength) length = kMaxLineLength;
    std::memcpy(withBreak, line, length);
    withBreak[length] = '\n';
    withBreak[length + 1] = '\0';
    if (SystemServices* system = SystemServices::Current()) system->WriteDebugString(withBreak);
}

// The file is opened per entry in append mode. The lock is held through RotateFile, so no other
// thread appends between the size check and the rename.
void Log::WriteToFile(const char* line) {
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (!filePath_) return;
    FILE* file = std::fopen(filePath_->c_str(), "a+");
    if (!file) return;

    const long number = ReadEntryNumber(file);
    std::fseek(file, 0, SEEK_END);
    // A new or unreadable count starts the file with "00000000". Each entry then completes the
    // line as "\tHH:MM:SS:mmm\tMMDD text \n" and writes the next number, so after two entries the
    // file ends in "00000002".
    if (number == 0) std::fprintf(file, "%08d", 0);
    SystemServices* system = SystemServices::Current();
    const LocalTime time = system ? system->GetLocalTime() : LocalTime{};
    std::fprintf(file, "\t%02d:%02d:%02d:%03d\t%02d%02d %s \n%08d", time.hour, time.minute, time.second,
                 time.millisecond, time.month, time.day, line, static_cast<int>(number + 1));
    // Size after the append, which decides rotation.
    const long length = std::ftell(file);
    std::fclose(file);
    RotateFile(length);
}

// Reads the last eight characters as a decimal number. A failed seek, a file of eight bytes or
// less, or a tail that is not a number gives 0.
long Log::ReadEntryNumber(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long length = std::ftell(file);
    if (length <= 8) return 0;
    if (std::fseek(file, length - 8, SEEK_SET) != 0) return 0;
    int number = 0;
    if (std::fscanf(file, "%d", &number) != 1) return 0;
    return number;
}

void Log::RotateFile(long fileLength) {
    // std::rename onto an existing file is implementation-defined, so the old backup is removed
    // first. After a rename the next write creates a fresh file whose count starts again.
    if (fileLength <= kMaxFileLength || !backupPath_) return;
    std::remove(backupPath_->c_str());
    std::rename(filePath_->c_str(), backupPath_->c_str());
}

// Each method packs its own arguments, and Format consumes them before va_end.
void LogScope::Error(const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    Log::Instance().Format(kLogError, kLogLevelTags[3], name_, format, arguments);
    va_end(arguments);
}

void LogScope::Trace(const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    Log::Instance().Format(kLogTrace, kLogLevelTags[6], name_, format, arguments);
    va_end(arguments);
}

void LogScope::Debug(const char* format, ...) const {
    va_list arguments;
    va_start(arguments, format);
    Log::Instance().Format(kLogDebug, kLogLevelTags[7], name_, format, arguments);
    va_end(arguments);
}
