/*
 * Reads and writes a MAC address's six bytes as hexadecimal text: the serial number is parsed
 * digit by digit into bytes, and both text forms are printed from them in upper case.
 */
#include "values/MacAddress.h"

#include <cstdio>

namespace {

constexpr size_t kSerialNumberLength = 12;

// The value of a hexadecimal digit; -1 for any other character.
int HexDigitValue(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<MacAddress> MacAddress::FromSerialNumber(const char* text) {
    if (text == nullptr) return std::nullopt;
    // Each digit shifts its byte up four bits and adds itself: for "0A", index 0 leaves bytes[0]
    // at 0x00 and index 1 makes it 0x0A.
    Bytes bytes{};
    for (size_t index = 0; index < kSerialNumberLength; ++index) {
        // A shorter text ends in its terminator, which is no digit.
        const int value = HexDigitValue(text[index]);
        if (value < 0) return std::nullopt;
        bytes[index / 2] = static_cast<uint8_t>(bytes[index / 2] << 4 | value);
    }
    // Rejects a text longer than twelve digits; reading this thirteenth character stays in bounds
    // because the twelve before it were all digits, not the terminator.
    if (text[kSerialNumberLength] != '\0') return std::nullopt;
    return MacAddress(bytes);
}

std::string MacAddress::ToText() const {
    // Seventeen characters and the terminator.
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", bytes_[0], bytes_[1], bytes_[2], bytes_[3],
                  bytes_[4], bytes_[5]);
    return text;
}

std::string MacAddress::ToSerialNumber() const {
    char text[13];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", bytes_[0], bytes_[1], bytes_[2], bytes_[3], bytes_[4],
                  bytes_[5]);
    return text;
}
