// The ARP probe of RFC 5227 over a packet socket (CAP_NET_RAW): requests
// with sender address 0.0.0.0, so that no host learns anything from them,
// on the interface of the route to the address; every host that claims the
// address in the meantime answers or gives itself away.
#include "platform/linux/ArpFrame.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/NeighbourTable.h"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Three probes as RFC 5227 sends them, but closer together than its one to
// two seconds: the device is on the link next to us and a user is waiting.
constexpr int kProbeCount = 3;
constexpr auto kProbeInterval = std::chrono::milliseconds(200);
// How long answers to the last probe are awaited.
constexpr auto kAnswerWait = std::chrono::milliseconds(600);
// Bounds the reading in frames as the schedule bounds it in time: on a link
// this busy the answers count as heard so far.
constexpr int kMaxFrames = 8192;

// Who, by this message, claims `target` (RFC 5227, 2.1.1): a host that
// sends from it, or another host probing for it at the same time.
std::optional<MacAddress> Claimant(const ArpMessage& message, uint32_t target, const MacAddress& own) {
    if (message.operation != ArpMessage::kRequest && message.operation != ArpMessage::kReply) return std::nullopt;
    if (message.senderMac == own) return std::nullopt;
    if (message.senderAddress == target) return message.senderMac;
    if (message.operation == ArpMessage::kRequest && message.senderAddress == 0 && message.targetAddress == target)
        return message.senderMac;
    return std::nullopt;
}

}  // namespace

ArpProbeResult LinuxPlatform::ProbeArp(IPv4Address address, CancelEvent* cancel) {
    ArpProbeResult result;
    const std::optional<uint32_t> interfaceIndex = NeighbourTable::RouteInterface(address);
    const std::optional<ArpLink> link = interfaceIndex ? ArpLink::Open(*interfaceIndex) : std::nullopt;
    if (!link) {
        result.status = ArpProbeResult::Status::NotSent;
        return result;
    }

    ArpMessage probe;
    probe.operation = ArpMessage::kRequest;
    probe.senderMac = link->Own();
    probe.targetAddress = address.GetNetworkOrder();
    auto hear = [&](const ArpMessage& message) {
        const std::optional<MacAddress> claimant = Claimant(message, probe.targetAddress, link->Own());
        if (claimant && std::find(result.answers.begin(), result.answers.end(), *claimant) == result.answers.end())
            result.answers.push_back(*claimant);
    };

    const Clock::time_point start = Clock::now();
    int sent = 0;
    int frames = 0;
    while (frames < kMaxFrames) {
        const Clock::time_point nextEvent =
            sent < kProbeCount ? start + sent * kProbeInterval : start + (kProbeCount - 1) * kProbeInterval + kAnswerWait;
        const WaitOutcome outcome = link->Wait(nextEvent, cancel);
        if (outcome == WaitOutcome::Cancelled) {
            result.status = ArpProbeResult::Status::Cancelled;
            return result;
        }
        if (outcome == WaitOutcome::Failed) break;
        if (outcome == WaitOutcome::TimedOut) {
            if (sent == kProbeCount) break;
            if (!link->Broadcast(probe) && sent == 0) {
                result.status = ArpProbeResult::Status::NotSent;
                return result;
            }
            ++sent;
            continue;
        }
        frames += link->ReadWaiting(kMaxFrames - frames, hear);
    }
    return result;
}
