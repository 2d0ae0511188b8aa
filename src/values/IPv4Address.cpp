/*
 * Converts between the dotted numbers and the network-order value by copying bytes, so memory
 * order decides which number comes first.
 */
#include "values/IPv4Address.h"

#include <cstdio>
#include <cstring>

IPv4Address IPv4Address::FromBytes(const uint8_t (&bytes)[4]) {
    uint32_t networkOrder = 0;
    std::memcpy(&networkOrder, bytes, sizeof networkOrder);
    return IPv4Address(networkOrder);
}

std::string IPv4Address::ToText() const {
    uint8_t octets[4];
    std::memcpy(octets, &networkOrder_, sizeof octets);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
    return text;
}
