// What the running system is and what its error codes mean.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The running system's version, as the Windows version query reports it.
struct OsVersion {
    uint32_t platformId = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
};

// Platform ids of the version query.
constexpr uint32_t kPlatformWin32s = 0;
constexpr uint32_t kPlatformWin32Windows = 1;
constexpr uint32_t kPlatformWin32NT = 2;
// A system that is not Windows at all.
constexpr uint32_t kPlatformOther = 0x4C4E5855;  // "LNXU"

class OperatingSystem {
public:
    virtual ~OperatingSystem() = default;

    // The system's message text for an error code, if it has one.
    virtual std::optional<std::string> GetErrorMessage(uint32_t code) = 0;
    // Whether an error code means the process lacks a right.
    virtual bool IsPermissionError(uint32_t code) = 0;
    virtual bool GetOsVersion(OsVersion& version) = 0;
};
