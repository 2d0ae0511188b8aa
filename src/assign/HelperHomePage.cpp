/*
 * Runs the helper with the home-page arguments and reads its output until it ends or 20 s pass.
 * The result is the `found` flag of the last home-answer line; the helper's other messages go to
 * the log. A helper that overruns is killed, and in every case it is then reaped.
 */
#include "assign/HelperHomePage.h"

#include "assign/HelperProtocol.h"
#include "support/Log.h"
#include "support/SystemServices.h"

#include <chrono>

namespace {

// Four echo requests of 500 ms and the helper's start, with room to spare.
constexpr std::chrono::seconds kHomeLookupTime{20};
// Time allowed to reap the helper once it has ended or been killed.
constexpr uint32_t kReapWaitMs = 2000;

}  // namespace

bool DeviceAnswersThroughHelper(Programs& programs, OperatingSystem& system, const std::string& helperProgram,
                                const std::string& address) {
    LogScope log("HelperHomePage");
    std::unique_ptr<ChildProgram> child = programs.StartProgram(helperProgram, HelperHomeArguments(address));
    if (!child) {
        log.Error("Could not start the helper '%s': %s", helperProgram.c_str(),
                  system.GetErrorMessage(LastSystemError()).value_or("").c_str());
        return false;
    }
    // Stays false unless an answer line sets it; each later answer line overwrites an earlier one.
    bool found = false;
    HelperListener listener;
    listener.onLine = [&found](const HelperLine& read) {
        if (const HelperHomeAnswer* answer = std::get_if<HelperHomeAnswer>(&read)) found = answer->found;
    };
    listener.onMessage = [&log](const std::string& line) {
        if (!line.empty()) log.Error("The helper says: %s", line.c_str());
    };
    // A false return means the deadline passed; the helper is killed so that the Wait below can
    // reap it.
    if (!ReadHelperOutput(*child, listener, std::chrono::steady_clock::now() + kHomeLookupTime)) {
        log.Error("The helper did not answer within %lld s", static_cast<long long>(kHomeLookupTime.count()));
        child->Kill();
    }
    // The result of Wait is not used: `found` is returned either way.
    child->Wait(kReapWaitMs);
    return found;
}
