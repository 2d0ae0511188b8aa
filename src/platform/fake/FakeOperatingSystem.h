// An OperatingSystem for tests that override only what they need: no
// version, no message texts, and no error is a missing right.
#pragma once

#include "platform/OperatingSystem.h"

class FakeOperatingSystem : public OperatingSystem {
public:
    std::optional<std::string> GetErrorMessage(uint32_t) override { return std::nullopt; }
    bool IsPermissionError(uint32_t) override { return false; }
    bool GetOsVersion(OsVersion&) override { return false; }
};
