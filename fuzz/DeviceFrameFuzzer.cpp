// The reader of what devices show of themselves, on any frame: it never
// reads past the frame, keeps the sender's MAC, gives texts that can be
// shown, and kinds whose addresses fit them. Ethernet padding behind a
// complete ARP message or IPv4 datagram changes nothing.
#include "FuzzCheck.h"
#include "net/DeviceFrame.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t kEthernetHeader = 14;

bool Printable(const std::string& text) {
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Whether the frame's payload is whole, so that bytes after it are padding:
// an ARP message has its fixed 28 bytes, an IPv4 datagram its own length.
bool PayloadComplete(const uint8_t* data, size_t size) {
    const unsigned etherType = data[12] << 8 | data[13];
    const size_t body = size - kEthernetHeader;
    if (etherType == 0x0806) return body >= 28;
    if (etherType == 0x0800 && body >= 4) return (size_t{data[16]} << 8 | data[17]) <= body;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<DeviceFrame> frame = ReadDeviceFrame({data, size});
    FUZZ_CHECK(frame.has_value() == (size >= kEthernetHeader));
    if (!frame) return 0;
    FUZZ_CHECK(std::memcmp(frame->source.GetBytes().data(), data + 6, 6) == 0);
    for (const std::string* text : {&frame->hostName, &frame->vendorClass, &frame->systemName})
        FUZZ_CHECK(Printable(*text) && text->size() <= 511);
    FUZZ_CHECK(Printable(DeviceFrameDetails(*frame)));

    switch (frame->kind) {
        case FrameKind::ArpProbe:
        case FrameKind::ArpAnnouncement:
            FUZZ_CHECK(frame->address && !IsLinkLocal(*frame->address));
            break;
        case FrameKind::LinkLocalClaim:
            FUZZ_CHECK(frame->address && IsLinkLocal(*frame->address));
            break;
        case FrameKind::Arp:
            FUZZ_CHECK(frame->address && frame->address->GetNetworkOrder() != 0);
            break;
        case FrameKind::DhcpRequest:
            FUZZ_CHECK(!frame->dhcpMessage.empty());
            [[fallthrough]];
        case FrameKind::BootpRequest:
        case FrameKind::Ipv4:
            FUZZ_CHECK(frame->etherType == 0x0800);
            break;
        case FrameKind::Ipv6: FUZZ_CHECK(frame->etherType == 0x86DD); break;
        case FrameKind::Lldp: FUZZ_CHECK(frame->etherType == 0x88CC); break;
        case FrameKind::Other: FUZZ_CHECK(!frame->address); break;
    }
    if (frame->kind != FrameKind::DhcpRequest && frame->kind != FrameKind::BootpRequest)
        FUZZ_CHECK(frame->hostName.empty() && frame->vendorClass.empty() && !frame->requestedAddress);

    if (PayloadComplete(data, size)) {
        std::vector<uint8_t> padded(data, data + size);
        padded.resize(size + 46, 0);
        FUZZ_CHECK(ReadDeviceFrame(padded) == frame);
    }
    return 0;
}
