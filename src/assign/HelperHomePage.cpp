#include "assign/HelperHomePage.h"

#include "assign/HelperProtocol.h"
#include "platform/Platform.h"
#include "support/Log.h"

#include <chrono>

namespace {

// Four echo requests of 500 ms and the helper's start, with room to spare.
constexpr std::chrono::seconds kHomeLookupTime{20};
constexpr uint32_t kReapWaitMs = 2000;

}  // namespace

bool DeviceAnswersThroughHelper(const std::string& helperProgram, const std::string& address) {
    LogScope log("HelperHomePage");
    Platform& platform = Platform::Current();
    std::unique_ptr<ChildProgram> child = platform.StartProgram(helperProgram, HelperHomeArguments(address));
    if (!child) {
        log.Error("Could not start the helper '%s': %s", helperProgram.c_str(),
                  platform.GetErrorMessage(platform.GetLastError()).value_or("").c_str());
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kHomeLookupTime;
    bool found = false;
    std::string line;
    ChildProgram::Stream stream = ChildProgram::Stream::Output;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            log.Error("The helper did not answer within %lld s", static_cast<long long>(kHomeLookupTime.count()));
            child->Kill();
            break;
        }
        const ChildProgram::ReadStatus status = child->ReadLine(line, stream, static_cast<uint32_t>(left.count()));
        if (status == ChildProgram::ReadStatus::Ended) break;
        if (status != ChildProgram::ReadStatus::Line) continue;
        if (stream == ChildProgram::Stream::Error) {
            if (!RelayHelperLogLine(line) && !line.empty()) log.Error("The helper says: %s", line.c_str());
            continue;
        }
        const HelperLine read = ReadHelperLine(line);
        if (const HelperHomeAnswer* answer = std::get_if<HelperHomeAnswer>(&read)) found = answer->found;
    }
    child->Wait(kReapWaitMs);
    return found;
}
