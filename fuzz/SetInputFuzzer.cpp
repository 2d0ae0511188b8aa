// The input of addrix-cli's "set" on any arguments (the input cut at NUL
// bytes, the first piece being the program): the arguments are parsed, and
// a "set" line goes through the checks that "set" applies before it starts a
// job. Each check either refuses the input with a message or gives a request
// for a single device, with the interval and time-out that were asked for,
// that its own texts read back to unchanged.
#include "FuzzCheck.h"
#include "cli/Commands.h"

#include <cctype>
#include <chrono>

namespace {

constexpr size_t kMaxArguments = 64;

bool IsSerialNumberText(const std::string& text) {
    if (text.size() != 12) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::islower(static_cast<unsigned char>(c))) return false;
    return true;
}

bool SameRequest(const AssignmentRequest& a, const AssignmentRequest& b) {
    return a.device == b.device && a.address == b.address && a.intervalMs == b.intervalMs && a.timeout == b.timeout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> arguments = SplitAtNul(data, size);
    if (arguments.size() > kMaxArguments) return 0;
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
    if (!parsed.commandLine || parsed.commandLine->command != CommandLine::Command::Set) return 0;
    const CommandLine& line = *parsed.commandLine;

    const std::chrono::seconds timeout(line.timeoutSeconds);
    const AddrixCli::CheckedInput input = AddrixCli::CheckSetInput(line.serialNumber, line.address, line.intervalMs,
                                                                   timeout);
    FUZZ_CHECK(input.request.has_value() != input.refusal.has_value());
    if (input.refusal) {
        FUZZ_CHECK(!input.refusal->empty());
        return 0;
    }
    const AssignmentRequest& request = *input.request;
    FUZZ_CHECK(request.device.IsDevice());
    FUZZ_CHECK(request.intervalMs == line.intervalMs && request.timeout == timeout);
    FUZZ_CHECK(IsSerialNumberText(input.serialNumber) && input.serialNumber == request.device.ToSerialNumber());
    FUZZ_CHECK(input.address == request.address.ToText());

    // What the job is handed is what its own texts read back to.
    const AddrixCli::CheckedInput again =
        AddrixCli::CheckSetInput(input.serialNumber, input.address, line.intervalMs, timeout);
    FUZZ_CHECK(again.request && SameRequest(*again.request, request));
    return 0;
}
