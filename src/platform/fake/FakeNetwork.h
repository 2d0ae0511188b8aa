// A Network for tests that override only what they need: every operation
// the test leaves alone fails or finds nothing, and nothing is sent.
#pragma once

#include "platform/Network.h"

class FakeNetwork : public Network {
public:
    // No echo is ever answered, and the cancel event is ignored.
    bool SendEcho(uint32_t, size_t, uint32_t, CancelEvent*) override { return false; }
    // This and the next two return null, so a caller never gets a series, a cancel event or an
    // address lock.
    std::unique_ptr<EchoSeries> OpenEchoSeries(uint32_t) override { return nullptr; }
    std::unique_ptr<CancelEvent> CreateCancelEvent() override { return nullptr; }
    std::unique_ptr<AddressLock> LockAddress(IPv4Address) override { return nullptr; }
    // Neighbour changes always fail, and the listing finds no own entries.
    bool SetNeighbour(IPv4Address, const MacAddress&) override { return false; }
    bool RemoveNeighbour(IPv4Address) override { return false; }
    NeighbourCheck CheckNeighbour(IPv4Address, const MacAddress&) override { return NeighbourCheck::Unknown; }
    std::vector<OwnNeighbourEntry> ListOwnNeighbours() override { return {}; }
    // No router list at all, which a caller sees differently from an empty one.
    std::optional<HostRouters> ListRouters() override { return std::nullopt; }
    // The probe reports that it was never sent, with an empty answer.
    ArpProbeResult ProbeArp(IPv4Address, CancelEvent*) override { return {ArpProbeResult::Status::NotSent, {}}; }
    // The sweep fails as a whole rather than finding nobody.
    std::optional<std::vector<ArpSweepAnswer>> SweepArp(const std::string&, uint32_t, const std::vector<uint32_t>&,
                                                        unsigned, uint32_t) override {
        return std::nullopt;
    }
    // Listening is unsupported and hands back no listener; adapters are likewise unsupported, with
    // an empty list.
    FrameListenerResult ListenForFrames(const std::string&, const MacAddress&, unsigned) override {
        return {FrameListenerResult::Status::NotSupported, nullptr};
    }
    AdapterList GetAdapters() override { return {AdapterList::Status::NotSupported, {}}; }
    // No right at all.
    NetworkRights GetNetworkRights() override { return {false, false, NetworkRights::Grant::Capabilities, false}; }
};
