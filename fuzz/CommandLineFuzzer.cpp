// The argument parser of addrix-cli, on any arguments (the input cut at NUL
// bytes, the first piece being the program). A parse either fails with a
// reason or gives a command line that is consistent and that, written out
// again as arguments, parses to itself.
#include "FuzzCheck.h"
#include "cli/CommandLine.h"

#include <optional>

namespace {

// Inputs that split into more than this many pieces are skipped before parsing, so each run's argv
// stays small.
constexpr size_t kMaxArguments = 64;

// Only the fields named here take part in the round-trip check in LLVMFuzzerTestOneInput: two
// lines that differ in any other field still count as the same.
bool SameLine(const CommandLine& a, const CommandLine& b) {
    return a.command == b.command && a.program == b.program && a.serialNumber == b.serialNumber &&
           a.address == b.address && a.listFile == b.listFile && a.reportFile == b.reportFile &&
           a.timeoutSeconds == b.timeoutSeconds && a.intervalMs == b.intervalMs && a.parallel == b.parallel &&
           a.interface == b.interface && a.maxHosts == b.maxHosts && a.prefix == b.prefix && a.all == b.all &&
           a.durationSeconds == b.durationSeconds &&
           a.openBrowser == b.openBrowser && a.stopOnInputEnd == b.stopOnInputEnd && a.json == b.json && a.verbose == b.verbose && a.quiet == b.quiet;
}

// The arguments that ask for `line`: the program's own options, then the
// command with its arguments and options; nothing for a command this target
// does not know.
std::optional<std::vector<std::string>> WriteOut(const CommandLine& line) {
    // A written-out argument that starts with '-' would read as an option.
    for (const std::string* positional : {&line.serialNumber, &line.address, &line.interface})
        if (!positional->empty() && positional->front() == '-') return std::nullopt;
    // The first piece is the program, as the parser reads it, so `program` also survives the round
    // trip.
    std::vector<std::string> arguments{line.program};
    // The two flags are written independently of each other, so a parsed line with both set is
    // written with both.
    if (line.verbose) arguments.push_back("--verbose");
    if (line.quiet) arguments.push_back("--quiet");
    // Writes a name and its decimal value only when the value differs from its default, so the
    // parser must fill the default back in. For example, a timeout equal to kDefaultTimeoutSeconds
    // adds nothing, while a timeout of 30 adds "--timeout" and "30".
    auto option = [&arguments](const char* name, unsigned value, unsigned byDefault) {
        if (value == byDefault) return;
        arguments.push_back(name);
        arguments.push_back(std::to_string(value));
    };
    // Each command writes only the fields it takes; CheckConsistent has already checked that the
    // fields a command ignores hold what a parse leaves in them.
    switch (line.command) {
        case CommandLine::Command::Help:
            // Help is written as a bare --help after the program's own flags, so the round trip
            // holds only if the other fields of a parsed help line are those a bare --help gives.
            arguments.push_back("--help");
            return arguments;
        case CommandLine::Command::Set:
            // The serial number and then the address are written as positionals; the check at the
            // top has already refused values that start with '-'.
            arguments.insert(arguments.end(), {"set", line.serialNumber, line.address});
            option("--timeout", line.timeoutSeconds, CommandLine::kDefaultTimeoutSeconds);
            option("--interval", line.intervalMs, CommandLine::kDefaultIntervalMs);
            if (line.json) arguments.push_back("--json");
            if (line.stopOnInputEnd) arguments.push_back("--stop-on-eof");
            return arguments;
        case CommandLine::Command::Home:
            arguments.insert(arguments.end(), {"home", line.address});
            if (line.openBrowser) arguments.push_back("--open");
            if (line.json) arguments.push_back("--json");
            return arguments;
        case CommandLine::Command::Watch:
            arguments.push_back("watch");
            // An empty interface is written as no option at all, so it must read back as empty
            // when the option is absent.
            if (!line.interface.empty()) arguments.insert(arguments.end(), {"--interface", line.interface});
            if (line.prefix) arguments.insert(arguments.end(), {"--prefix", *line.prefix});
            if (line.all) arguments.push_back("--all");
            // A duration of 0 is treated as the default and left out.
            option("--duration", line.durationSeconds, 0);
            if (line.json) arguments.push_back("--json");
            return arguments;
        // A command with no written form ends the run after the consistency check, without a
        // second parse.
        default:
            return std::nullopt;
    }
}

// Builds a null-terminated argv whose pointers point into `arguments`' strings; they stay valid
// for the call because `arguments` outlives it. argc leaves out the terminating null.
ParsedCommandLine Parse(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
}

// For each command, checks that the fields that command does not take are at their empty or
// default values after a successful parse.
void CheckConsistent(const CommandLine& line) {
    switch (line.command) {
        case CommandLine::Command::Help:
            FUZZ_CHECK(line.serialNumber.empty() && line.address.empty());
            FUZZ_CHECK(line.timeoutSeconds == CommandLine::kDefaultTimeoutSeconds);
            break;
        case CommandLine::Command::Set:
            FUZZ_CHECK(!line.openBrowser);
            // A parsed "set" timeout must lie between 1 and 999999 seconds, inclusive.
            FUZZ_CHECK(line.timeoutSeconds >= 1 && line.timeoutSeconds <= 999999);
            break;
        case CommandLine::Command::Home:
            FUZZ_CHECK(line.serialNumber.empty() && !line.stopOnInputEnd);
            FUZZ_CHECK(line.timeoutSeconds == CommandLine::kDefaultTimeoutSeconds);
            break;
        case CommandLine::Command::Watch:
            // A prefix and every MAC exclude each other.
            FUZZ_CHECK(!(line.all && line.prefix));
            FUZZ_CHECK(line.serialNumber.empty() && line.address.empty());
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> arguments = SplitAtNul(data, size);
    if (arguments.size() > kMaxArguments) return 0;

    const ParsedCommandLine parsed = Parse(arguments);
    // Exactly one of the two must hold: a command line with an empty error, or no command line
    // with a non-empty error.
    FUZZ_CHECK(parsed.commandLine.has_value() != !parsed.error.empty());
    if (!parsed.commandLine) return 0;
    CheckConsistent(*parsed.commandLine);

    // A line with a positional that starts with '-', or with a command this target cannot write
    // out, is not round-tripped.
    const std::optional<std::vector<std::string>> written = WriteOut(*parsed.commandLine);
    if (!written) return 0;
    const ParsedCommandLine again = Parse(*written);
    // The written-out arguments must parse again and give back the same line.
    FUZZ_CHECK(again.commandLine && SameLine(*again.commandLine, *parsed.commandLine));
    return 0;
}
