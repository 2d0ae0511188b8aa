// Passive listening through one packet socket for every frame type. A
// classic BPF program attached to the socket keeps everything but frames
// from the wanted source MACs in the kernel, so that a busy segment costs
// the program nothing; the socket takes no frame before the filter is in
// place, since it is bound to its protocol only afterwards.
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/Waiting.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <net/if_arp.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>

namespace {

// Frames longer than this are cut; nothing a device says of itself is further in.
constexpr uint32_t kCaptureLength = 2048;

// The source MAC's bytes 0 to 3 and 4 to 5, each as a value and a mask.
struct PrefixMatch {
    uint32_t high = 0, highMask = 0;
    uint32_t low = 0, lowMask = 0;
};

PrefixMatch MatchOf(const MacAddress& prefix, unsigned digits) {
    uint64_t value = 0;
    for (uint8_t byte : prefix.GetBytes()) value = value << 8 | byte;
    const uint64_t mask = digits == 0 ? 0 : ~uint64_t{0} << (48 - 4 * std::min(digits, 12u)) & 0xFFFFFFFFFFFFull;
    value &= mask;
    return {static_cast<uint32_t>(value >> 16), static_cast<uint32_t>(mask >> 16), static_cast<uint32_t>(value & 0xFFFF),
            static_cast<uint32_t>(mask & 0xFFFF)};
}

// Accepts a frame that came in (not one this host sent) on an Ethernet
// adapter, from a source that starts with the prefix; the jumps count the
// instructions they skip, to the rejection at the end.
std::vector<sock_filter> FilterProgram(const PrefixMatch& match) {
    return {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PKTTYPE)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_OUTGOING, 9, 0),
        /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_HATYPE)),
        /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ARPHRD_ETHER, 0, 7),
        /* 4 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 6),
        /* 5 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, match.highMask),
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, match.high, 0, 4),
        /* 7 */ BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 10),
        /* 8 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, match.lowMask),
        /* 9 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, match.low, 0, 1),
        /* 10 */ BPF_STMT(BPF_RET | BPF_K, kCaptureLength),
        /* 11 */ BPF_STMT(BPF_RET | BPF_K, 0),
    };
}

class PacketListener final : public FrameListener {
public:
    explicit PacketListener(int descriptor) : descriptor_(descriptor) {}
    ~PacketListener() override { ::close(descriptor_); }

    Status Receive(std::vector<uint8_t>& frame, std::string& interfaceName, uint32_t timeoutMs,
                   CancelEvent* cancel) override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            short revents = 0;
            switch (WaitForDescriptor(descriptor_, POLLIN, deadline, cancel, revents)) {
                case WaitOutcome::Ready: break;
                case WaitOutcome::TimedOut: return Status::TimedOut;
                case WaitOutcome::Cancelled: return Status::Cancelled;
                case WaitOutcome::Failed: return Status::Failed;
            }
            frame.resize(kCaptureLength);
            sockaddr_ll from{};
            socklen_t fromLength = sizeof from;
            const ssize_t length = ::recvfrom(descriptor_, frame.data(), frame.size(), MSG_DONTWAIT,
                                              reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (length < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (length < 0) return Status::Failed;
            frame.resize(static_cast<size_t>(length));
            interfaceName = InterfaceName(from.sll_ifindex);
            return Status::Frame;
        }
    }

private:
    // Asked through the socket, so that the name is the one in the socket's
    // network namespace, whichever the calling thread is in.
    const std::string& InterfaceName(int index) {
        auto known = names_.find(index);
        if (known != names_.end()) return known->second;
        ifreq request{};
        request.ifr_ifindex = index;
        return names_[index] = ::ioctl(descriptor_, SIOCGIFNAME, &request) == 0 ? request.ifr_name : std::to_string(index);
    }

    int descriptor_;
    std::map<int, std::string> names_;
};

// Multicast frames (LLDP, IPv6 neighbour discovery and listener reports)
// reach the socket only when the adapter takes every multicast group; the
// membership ends with the socket.
void TakeAllMulticast(int descriptor, unsigned index) {
    packet_mreq membership{};
    membership.mr_ifindex = static_cast<int>(index);
    membership.mr_type = PACKET_MR_ALLMULTI;
    ::setsockopt(descriptor, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &membership, sizeof membership);
}

}  // namespace

FrameListenerResult LinuxPlatform::ListenForFrames(const std::string& interfaceName, const MacAddress& sourcePrefix,
                                                   unsigned sourcePrefixDigits) {
    using Status = FrameListenerResult::Status;
    unsigned index = 0;
    if (!interfaceName.empty()) {
        index = ::if_nametoindex(interfaceName.c_str());
        if (index == 0) return {Status::NoInterface, nullptr};
    }
    // Protocol 0: no frame is queued until the bind below.
    const int descriptor = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return {errno == EPERM || errno == EACCES ? Status::NoRights : Status::Failed, nullptr};
    auto listener = std::make_unique<PacketListener>(descriptor);

    std::vector<sock_filter> program = FilterProgram(MatchOf(sourcePrefix, sourcePrefixDigits));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    if (::setsockopt(descriptor, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) != 0)
        return {Status::Failed, nullptr};
    sockaddr_ll local{};
    local.sll_family = AF_PACKET;
    local.sll_protocol = htons(ETH_P_ALL);
    local.sll_ifindex = static_cast<int>(index);
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return {Status::Failed, nullptr};

    if (index != 0) {
        TakeAllMulticast(descriptor, index);
    } else if (struct if_nameindex* interfaces = ::if_nameindex()) {
        for (const struct if_nameindex* entry = interfaces; entry->if_index != 0; ++entry)
            TakeAllMulticast(descriptor, entry->if_index);
        ::if_freenameindex(interfaces);
    }
    return {Status::Ok, std::move(listener)};
}
