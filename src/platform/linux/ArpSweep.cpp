// ARP requests to many addresses over one ARP link: a broadcast each, at a
// steady pace, with the answers read between them. The kernel makes no
// neighbour entry of these answers, which answer requests it did not send.
#include "platform/linux/ArpFrame.h"
#include "platform/linux/LinuxPlatform.h"

#include <net/if.h>

#include <chrono>
#include <map>

namespace {

using Clock = std::chrono::steady_clock;

// Bounds one read of what is waiting; the next wait goes on reading.
constexpr int kFramesPerRead = 1024;

}  // namespace

std::optional<std::vector<ArpSweepAnswer>> LinuxPlatform::SweepArp(const std::string& interfaceName,
                                                                   uint32_t senderAddress,
                                                                   const std::vector<uint32_t>& targets,
                                                                   unsigned requestsPerSecond, uint32_t lingerMs) {
    const unsigned index = ::if_nametoindex(interfaceName.c_str());
    if (index == 0 || requestsPerSecond == 0) return std::nullopt;
    const std::optional<ArpLink> link = ArpLink::Open(index);
    if (!link) return std::nullopt;

    std::map<uint32_t, Clock::time_point> asked;  // target -> when its request went out
    std::map<uint32_t, bool> answered;
    std::vector<ArpSweepAnswer> answers;
    auto hear = [&](const ArpMessage& message) {
        const Clock::time_point arrived = Clock::now();
        if (message.operation != ArpMessage::kReply) return;
        auto request = asked.find(message.senderAddress);
        if (request == asked.end() || answered[message.senderAddress]) return;
        answered[message.senderAddress] = true;
        ArpSweepAnswer answer;
        answer.address = message.senderAddress;
        answer.mac = message.senderMac.GetBytes();
        answer.roundTripUs = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(arrived - request->second).count());
        answers.push_back(answer);
    };
    // Answers are read between requests, so that each is timed when it comes.
    auto readAnswers = [&](Clock::time_point until) {
        while (link->Wait(until, nullptr) == WaitOutcome::Ready) link->ReadWaiting(kFramesPerRead, hear);
    };

    ArpMessage request;
    request.senderMac = link->Own();
    request.senderAddress = senderAddress;
    const auto spacing = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / requestsPerSecond;
    Clock::time_point next = Clock::now();
    for (uint32_t target : targets) {
        readAnswers(next);
        request.targetAddress = target;
        asked[target] = Clock::now();
        link->Broadcast(request);
        next += spacing;
    }
    readAnswers(Clock::now() + std::chrono::milliseconds(lingerMs));
    return answers;
}
