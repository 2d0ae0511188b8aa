// HostNames for tests that override only what they need: no socket layer,
// no name, and nothing resolves.
#pragma once

#include "platform/HostNames.h"

class FakeHostNames : public HostNames {
public:
    bool StartSockets() override { return false; }
    bool GetHostName(char*, size_t) override { return false; }
    uint32_t InetAddr(const char*) override { return 0xFFFFFFFF; }
    std::optional<uint32_t> LookupHost(const char*) override { return std::nullopt; }
};
