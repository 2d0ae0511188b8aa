// The ARP sweep of scan: one SendARP per target, from a small pool of
// threads, each request started no earlier than its slot of the pace.
#include "platform/windows/WindowsPlatform.h"

#include "support/Log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// SendARP blocks for up to about a second when nobody answers: this many
// requests may wait at once.
constexpr size_t kMaxThreads = 32;

}  // namespace

std::optional<std::vector<ArpSweepAnswer>> WindowsPlatform::SweepArp(const std::string& interfaceName,
                                                                     uint32_t senderAddress,
                                                                     const std::vector<uint32_t>& targets,
                                                                     unsigned requestsPerSecond, uint32_t) {
    const LogScope log("WindowsPlatform::SweepArp");
    const IpHelperCalls calls = settings_.ipHelper();
    if (calls.sendArp == nullptr || requestsPerSecond == 0) return std::nullopt;

    using Clock = std::chrono::steady_clock;
    const auto spacing = std::chrono::nanoseconds(1000000000LL / requestsPerSecond);
    const Clock::time_point start = Clock::now();
    std::atomic<size_t> next{0};
    std::atomic<bool> refused{false};
    std::mutex mutex;
    std::vector<ArpSweepAnswer> answers;
    DWORD refusal = NO_ERROR;

    const auto ask = [&] {
        for (size_t i = next++; i < targets.size() && !refused; i = next++) {
            // Never before its slot: the system's sleep may end early by a
            // fraction of its tick.
            const Clock::time_point slot = start + spacing * static_cast<long long>(i);
            Clock::time_point sent;
            while ((sent = Clock::now()) < slot)
                std::this_thread::sleep_for(std::chrono::ceil<std::chrono::milliseconds>(slot - sent));
            const SendArpAnswer answer = AskByArp(calls, targets[i], senderAddress);
            const auto roundTrip = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
            std::lock_guard<std::mutex> lock(mutex);
            if (answer.Answered()) {
                answers.push_back({targets[i], answer.mac, static_cast<uint32_t>(roundTrip.count())});
            } else if (!answer.Unanswered() && !refused) {
                refusal = answer.status;
                refused = true;
            }
        }
    };
    std::vector<std::thread> pool;
    const size_t threads = std::min(kMaxThreads, targets.size());
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(ask);
    for (std::thread& thread : pool) thread.join();

    if (refused) {
        log.Error("SendARP on '%s' refused to send: %s", interfaceName.c_str(), ErrorText(refusal).c_str());
        return std::nullopt;
    }
    return answers;
}
