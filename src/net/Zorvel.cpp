#include "net/Zorvel.h"

#include "net/IpAddress.h"
#include "platform/Platform.h"
#include "support/Log.h"

namespace Zorvel {
namespace {

// The one way in to the current platform, for the forms that are handed none.
Platform& Default() { return Platform::Current(); }

// Waits for what is left of an echo's window, begun at `startTick`.
void WaitOutWindow(TickClock& clock, uint32_t startTick, uint32_t timeoutMs, CancelEvent* cancel) {
    // Unsigned subtraction stays correct across a tick wrap: a start of 0xFFFFFF00 and a current
    // tick of 0x00000100 give 512 ms elapsed.
    const uint32_t elapsed = clock.GetTickCount() - startTick;
    if (elapsed >= timeoutMs) return;
    const uint32_t remaining = timeoutMs - elapsed;
    // With a cancel event the wait ends as soon as the event fires; without one it is a plain
    // sleep.
    if (cancel) {
        cancel->WaitFor(remaining);
    } else {
        clock.Sleep(remaining);
    }
}

bool IsRefused(uint32_t address) { return address == IpAddress::kNone || address == IpAddress::kUnresolved; }

// Runs `exchange`, one echo request whose host the log calls `host`, and
// logs its result; unanswered, it returns once the window begun at
// `startTick` has passed.
template <typename Exchange>
bool ExchangeAndWaitOut(TickClock& clock, const LogScope& log, const char* host, uint32_t startTick,
                        uint32_t timeoutMs, CancelEvent* cancel, Exchange exchange) {
    const bool answered = exchange();
    log.Debug("Ping '%s' - result %d", host, answered ? 1 : 0);
    // Only a miss waits; an answer returns at once, so a fast reply never slows the caller.
    if (!answered) WaitOutWindow(clock, startTick, timeoutMs, cancel);
    return answered;
}

// The start of every Ping: the first log line, or the refusal of an address
// that names no single host. False when refused, once the window has passed.
bool Begin(TickClock& clock, const LogScope& log, const char* host, uint32_t address, uint32_t startTick,
           uint32_t timeoutMs, uint16_t size, CancelEvent* cancel) {
    log.Debug("Ping '%s', timeout %d, size %d", host, static_cast<int>(timeoutMs), static_cast<int>(size));
    if (!IsRefused(address)) return true;
    log.Error("Failed do get address");
    // A refusal also waits out the window, so a caller that loops keeps to one attempt per window.
    WaitOutWindow(clock, startTick, timeoutMs, cancel);
    return false;
}

}  // namespace

bool Ping(const char* host, uint32_t timeoutMs, uint16_t size, CancelEvent* cancel) {
    Platform& platform = Default();
    return Ping(platform, platform, platform, host, timeoutMs, size, cancel);
}

bool Ping(Network& network, TickClock& clock, HostNames& names, const char* host, uint32_t timeoutMs, uint16_t size,
          CancelEvent* cancel) {
    LogScope log("Zorvel::Ping");
    // Taken before the lookup, so the time spent resolving the name counts against the same
    // window.
    const uint32_t startTick = clock.GetTickCount();
    const uint32_t address = IpAddress::FromText(names, host).GetAddress();
    if (!Begin(clock, log, host, address, startTick, timeoutMs, size, cancel)) return false;
    return ExchangeAndWaitOut(clock, log, host, startTick, timeoutMs, cancel,
                              [&] { return network.SendEcho(address, size, timeoutMs, cancel); });
}

bool Ping(IPv4Address address, uint32_t timeoutMs, uint16_t size, CancelEvent* cancel) {
    Platform& platform = Default();
    return Ping(platform, platform, address, timeoutMs, size, cancel);
}

bool Ping(Network& network, TickClock& clock, IPv4Address address, uint32_t timeoutMs, uint16_t size,
          CancelEvent* cancel) {
    LogScope log("Zorvel::Ping");
    const uint32_t startTick = clock.GetTickCount();
    const std::string host = address.ToText();
    const uint32_t value = address.GetNetworkOrder();
    if (!Begin(clock, log, host.c_str(), value, startTick, timeoutMs, size, cancel)) return false;
    return ExchangeAndWaitOut(clock, log, host.c_str(), startTick, timeoutMs, cancel,
                              [&] { return network.SendEcho(value, size, timeoutMs, cancel); });
}

bool Ping(EchoSeries& series, IPv4Address address, uint32_t timeoutMs, uint16_t size, CancelEvent* cancel) {
    return Ping(series, Default(), address, timeoutMs, size, cancel);
}

bool Ping(EchoSeries& series, TickClock& clock, IPv4Address address, uint32_t timeoutMs, uint16_t size,
          CancelEvent* cancel) {
    LogScope log("Zorvel::Ping");
    const uint32_t startTick = clock.GetTickCount();
    const std::string host = address.ToText();
    if (!Begin(clock, log, host.c_str(), address.GetNetworkOrder(), startTick, timeoutMs, size, cancel)) return false;
    return ExchangeAndWaitOut(clock, log, host.c_str(), startTick, timeoutMs, cancel,
                              [&] { return series.Send(size, timeoutMs) && series.AwaitReply(timeoutMs, cancel); });
}

bool PingInSeries(EchoSeries& series, IPv4Address address, uint32_t timeoutMs, uint16_t size) {
    LogScope log("Zorvel::Ping");
    log.Debug("Ping '%s', timeout %d, size %d", address.ToText().c_str(), static_cast<int>(timeoutMs),
              static_cast<int>(size));
    // There is no refusal check, no result log and no wait; the answer is not awaited here.
    return series.Send(size, timeoutMs);
}

bool ArpAdd(IPv4Address address, const MacAddress& mac) { return ArpAdd(Default(), address, mac); }

bool ArpAdd(Network& network, IPv4Address address, const MacAddress& mac) {
    LogScope log("Zorvel::ArpAdd");
    log.Debug("Arp add ip: '%s' for eth '%s'.", address.ToText().c_str(), mac.ToText().c_str());
    if (network.SetNeighbour(address, mac)) return true;
    log.Error("arp failed");
    return false;
}

void ArpDel(IPv4Address address) { ArpDel(Default(), address); }

void ArpDel(Network& network, IPv4Address address) {
    LogScope log("Zorvel::ArpDel");
    log.Debug("Arp delete ip: '%s' ", address.ToText().c_str());
    // A failed removal is logged but not reported, since ArpDel returns nothing.
    if (!network.RemoveNeighbour(address)) log.Error("Zorvel::ArpDel - arp failed");
}

bool ArpAdd(NeighbourSession& session, IPv4Address address, const MacAddress& mac,
            std::optional<ForeignNeighbourEntry>& foreign) {
    LogScope log("Zorvel::ArpAdd");
    log.Debug("Arp add ip: '%s' for eth '%s'.", address.ToText().c_str(), mac.ToText().c_str());
    // `foreign` is passed straight to the session, which fills it; this wrapper neither reads nor
    // clears it.
    if (session.Set(address, mac, foreign)) return true;
    log.Error("arp failed");
    return false;
}

void ArpDel(NeighbourSession& session, IPv4Address address) {
    LogScope log("Zorvel::ArpDel");
    log.Debug("Arp delete ip: '%s' ", address.ToText().c_str());
    if (!session.Remove(address)) log.Error("Zorvel::ArpDel - arp failed");
}

ArpProbeResult ArpProbe(IPv4Address address, CancelEvent* cancel) { return ArpProbe(Default(), address, cancel); }

ArpProbeResult ArpProbe(Network& network, IPv4Address address, CancelEvent* cancel) {
    LogScope log("Zorvel::ArpProbe");
    log.Debug("Arp probe '%s'", address.ToText().c_str());
    ArpProbeResult result = network.ProbeArp(address, cancel);
    // Every status is logged and the result is returned unchanged, so the caller still decides
    // what NotSent or Cancelled means.
    switch (result.status) {
        case ArpProbeResult::Status::Done:
            log.Debug("Arp probe '%s' - %d answers", address.ToText().c_str(), static_cast<int>(result.answers.size()));
            break;
        case ArpProbeResult::Status::NotSent:
            log.Error("Arp probe '%s' could not be sent", address.ToText().c_str());
            break;
        case ArpProbeResult::Status::Cancelled:
            log.Debug("Arp probe '%s' - cancelled", address.ToText().c_str());
            break;
    }
    return result;
}

}  // namespace Zorvel
