// What a device shows of itself in one Ethernet frame, read without any
// help from the system: almost every device says something on the wire
// within seconds of starting, from its own MAC, before it has an address.
// Frames come from the wire and may lie in every length they carry; the
// reader never looks past the frame's end and keeps what it could read.
#pragma once

#include "values/IPv4Address.h"
#include "values/MacAddress.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

enum class FrameKind {
    DhcpRequest,      // a DHCP client's message to a server (discover, request, ...)
    BootpRequest,     // a BOOTP request without DHCP's message type
    ArpProbe,         // "who has ADDRESS", asked from 0.0.0.0: it means to take ADDRESS
    ArpAnnouncement,  // a gratuitous ARP: it says that ADDRESS is its own
    LinkLocalClaim,   // an ARP probe or announcement for a 169.254/16 address
    Arp,              // an ordinary ARP request or reply from its address
    Ipv4,             // any other IPv4 datagram from its address
    Ipv6,             // IPv6: neighbour discovery, multicast listener reports, ...
    Lldp,             // a link-layer discovery announcement
    Other,            // anything else
};

// "DHCP request", "ARP probe", "link-local claim", "IPv6", "LLDP", "other", ...
const char* FrameKindText(FrameKind kind);

// What one frame tells of its sender. Texts taken from the frame keep only
// printable ASCII; any other byte reads as '?', so that they can be shown.
struct DeviceFrame {
    MacAddress source;
    // Sent to a broadcast or multicast address, to whoever listens: what a
    // device says of itself before it has an address goes to everyone.
    bool toGroup = false;
    FrameKind kind = FrameKind::Other;
    // The address the sender has (ARP, IPv4, a DHCP client's own address),
    // or the one it probes for or claims.
    std::optional<IPv4Address> address;
    // DHCP: the message type ("discover", "request", ...), option 53.
    std::string dhcpMessage;
    std::string hostName;                      // DHCP option 12
    std::string vendorClass;                   // DHCP option 60
    std::optional<IPv4Address> requestedAddress;  // DHCP option 50
    std::string systemName;                    // LLDP system name
    // IPv6: which message ("neighbour solicitation", "MLD report", ...).
    std::string ipv6Message;
    uint16_t etherType = 0;  // after any VLAN tag

    friend bool operator==(const DeviceFrame&, const DeviceFrame&) = default;
};

// Reads one frame, from its Ethernet header on. Nothing for a frame too
// short for an Ethernet header; any longer frame reads at least as Other.
std::optional<DeviceFrame> ReadDeviceFrame(std::span<const uint8_t> frame);

// What the frame said besides its kind, in a few words: "host cam-4,
// vendor udhcp 1.36.1, asks 10.213.7.50", "system switch-2", "neighbour
// solicitation"; empty when nothing.
std::string DeviceFrameDetails(const DeviceFrame& frame);

// Whether `address` is an IPv4 link-local address (169.254/16).
bool IsLinkLocal(IPv4Address address);
