// The socket layer's start and the names of hosts: this host's own name,
// the lookup of others, and the reading of dotted address texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class HostNames {
public:
    virtual ~HostNames() = default;

    // Starts the socket layer; false when it is not available.
    virtual bool StartSockets() = 0;
    // Writes the host's name, NUL-terminated, into `buffer`; false on failure.
    virtual bool GetHostName(char* buffer, size_t size) = 0;
    // The standard conversion of a dotted address text (network byte order);
    // 0xFFFFFFFF when the text is not one.
    virtual uint32_t InetAddr(const char* text) = 0;
    // The first IPv4 address of a host name (network byte order), if any.
    virtual std::optional<uint32_t> LookupHost(const char* name) = 0;
};
