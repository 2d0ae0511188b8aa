/*
 * Picks the platform that is current and connects it to the support layer's SystemServices. An
 * atomic pointer holds an installed platform, and Current falls back to System while it is null. A
 * static forwarder resolves Current on each call and is itself installed into SystemServices
 * during static initialisation. Because of that, a later Platform::Install also redirects the log
 * and the string table. The default Network::OpenNeighbourSession returns a session that just
 * calls the network's own neighbour methods.
 */
#include "platform/Platform.h"

#include <atomic>

namespace {

std::atomic<Platform*> installed{nullptr};

// The log and the string table reach whichever platform is current when
// they are used, from the program's first line on.
class CurrentPlatformServices final : public SystemServices {
public:
    void WriteDebugString(const char* text) override { Platform::Current().WriteDebugString(text); }
    uint32_t GetLastError() override { return Platform::Current().GetLastError(); }
    void SetLastError(uint32_t code) override { Platform::Current().SetLastError(code); }
    LocalTime GetLocalTime() override { return Platform::Current().GetLocalTime(); }
    std::string LoadStringResource(unsigned id) override { return Platform::Current().LoadStringResource(id); }
};

CurrentPlatformServices currentPlatformServices;

// A session whose calls are the network's own, for systems whose calls
// share no channel worth keeping.
class NetworkNeighbourSession final : public NeighbourSession {
public:
    explicit NetworkNeighbourSession(Network& network) : network_(network) {}
    // The plain SetNeighbour call cannot name a conflicting entry, so `foreign` is left as the
    // caller passed it.
    bool Set(IPv4Address address, const MacAddress& mac, std::optional<ForeignNeighbourEntry>&) override {
        return network_.SetNeighbour(address, mac);
    }
    bool Remove(IPv4Address address) override { return network_.RemoveNeighbour(address); }
    NeighbourCheck Check(IPv4Address address, const MacAddress& mac) override {
        return network_.CheckNeighbour(address, mac);
    }
    // Without a session channel, this session never reports a foreign entry.
    std::optional<ForeignNeighbourEntry> FindForeign(IPv4Address) override { return std::nullopt; }
    std::optional<OwnNeighbourEntry> FindOwn(IPv4Address address) override {
        // Scans every own entry on every interface and returns the first whose address matches.
        for (const OwnNeighbourEntry& entry : network_.ListOwnNeighbours())
            if (entry.address == address) return entry;
        return std::nullopt;
    }

private:
    Network& network_;
};
// The comma expression runs Install while namespace-scope objects are initialised, before main
// runs; the bool itself is never read.
[[maybe_unused]] const bool systemServicesInstalled = (SystemServices::Install(&currentPlatformServices), true);

}  // namespace

std::unique_ptr<NeighbourSession> Network::OpenNeighbourSession() {
    return std::make_unique<NetworkNeighbourSession>(*this);
}

Platform& Platform::Current() {
    // This acquire load pairs with the release store in Install, so a platform built before it was
    // installed is seen fully set up.
    Platform* platform = installed.load(std::memory_order_acquire);
    return platform ? *platform : System();
}

void Platform::Install(Platform* platform) {
    installed.store(platform, std::memory_order_release);
}
