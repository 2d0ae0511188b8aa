// Ethernet frames as devices send them, built byte by byte for tests of
// what is read from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestFrames {

using Bytes = std::vector<uint8_t>;

// A six-byte hardware address with an even first octet; it is the frame source by default and also
// fills the sender field of Arp and the client field of Bootp.
inline const Bytes kSource = {0x02, 0xC0, 0xA7, 0x00, 0x00, 0x01};

// `a` is taken by value, so a chain such as x + y + z appends into one growing copy and never
// changes its operands.
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
// Big-endian, keeping only the low 16 bits: 0x0800 gives {0x08, 0x00}.
inline Bytes Be16(unsigned value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }
inline Bytes Zeros(size_t count) { return Bytes(count, 0); }
// `length` must not exceed bytes.size().
inline Bytes Cut(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + length); }

// A broadcast from `source`.
inline Bytes Ethernet(unsigned etherType, const Bytes& body, const Bytes& source = kSource) {
    // Destination of six 0xFF bytes, then source, EtherType and body; no frame check sequence is
    // added.
    return Bytes(6, 0xFF) + source + Be16(etherType) + body;
}

inline Bytes Arp(const Bytes& sender, const Bytes& target, unsigned operation = 1) {
    // Ethernet/IPv4 ARP with hardware type 1, protocol 0x0800 and lengths 6 and 4; `sender` and
    // `target` are meant to be 4-byte protocol addresses, and the target hardware address is
    // zeroed.
    return Be16(1) + Be16(0x0800) + Bytes{6, 4} + Be16(operation) + kSource + sender + Zeros(6) + target;
}

// A UDP datagram from the DHCP client's port to the server's, in IPv4.
inline Bytes Udp(const Bytes& payload, const Bytes& sourceAddress = {0, 0, 0, 0}) {
    const Bytes udp = Be16(68) + Be16(67) + Be16(8 + payload.size()) + Be16(0) + payload;
    return Bytes{0x45, 0} + Be16(20 + udp.size()) + Zeros(4) + Bytes{64, 17} + Zeros(2) + sourceAddress +
           Bytes{255, 255, 255, 255} + udp;
}

inline Bytes Bootp(const Bytes& options, const Bytes& clientAddress = {0, 0, 0, 0}) {
    // Request (op 1) with hardware type 1 and length 6, the client address, 12 zero bytes for the
    // other three addresses, kSource padded by 10 to 16 bytes, 192 zero bytes of server name and
    // file, then the magic cookie; options are appended as given, with no end option.
    return Bytes{1, 1, 6, 0} + Zeros(8) + clientAddress + Zeros(12) + kSource + Zeros(10 + 192) + Bytes{99, 130, 83, 99} +
           options;
}

// Code and one length byte; a value longer than 255 bytes wraps the length.
inline Bytes Option(uint8_t code, const Bytes& value) { return Bytes{code, static_cast<uint8_t>(value.size())} + value; }

// One 16-bit header holding a 7-bit type over a 9-bit length: type 1 with 7 value bytes gives
// 0x0207.
inline Bytes Tlv(unsigned type, const Bytes& value) { return Be16(type << 9 | value.size()) + value; }

inline Bytes Ipv6(uint8_t next, const Bytes& payload) {
    // Version 6 with zero traffic class and flow label, then payload length, next header and hop
    // limit 255; the 32 zero bytes are the source and destination addresses.
    return Bytes{0x60, 0, 0, 0} + Be16(payload.size()) + Bytes{next, 255} + Zeros(32) + payload;
}

}  // namespace TestFrames
