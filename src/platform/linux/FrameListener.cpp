// Passive listening through one packet socket for every frame type. A
// classic BPF program attached to the socket keeps in the kernel every frame
// but those a device sends to everyone (a broadcast or multicast
// destination) from the wanted source MACs: what hosts send each other, which
// a bridge port or a promiscuous adapter also sees, never reaches the
// program, and a busy segment costs it nothing.
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/PacketSocket.h"

#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>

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

// Accepts a frame that came in to everyone (the kernel's packet type says
// broadcast or multicast: not one to this host alone, not one between other
// hosts, not one this host sent) on an Ethernet adapter, from a source that
// starts with the prefix. The jumps count the instructions they skip, to the
// rejection at the end.
std::vector<sock_filter> FilterProgram(const PrefixMatch& match) {
    return {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PKTTYPE)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_BROADCAST, 1, 0),
        /* 2 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_MULTICAST, 0, 9),
        /* 3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_HATYPE)),
        /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ARPHRD_ETHER, 0, 7),
        /* 5 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 6),
        /* 6 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, match.highMask),
        /* 7 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, match.high, 0, 4),
        /* 8 */ BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 10),
        /* 9 */ BPF_STMT(BPF_ALU | BPF_AND | BPF_K, match.lowMask),
        /* 10 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, match.low, 0, 1),
        /* 11 */ BPF_STMT(BPF_RET | BPF_K, kCaptureLength),
        /* 12 */ BPF_STMT(BPF_RET | BPF_K, 0),
    };
}

class PacketListener final : public FrameListener {
public:
    explicit PacketListener(PacketSocket socket) : socket_(std::move(socket)) {}

    Status Receive(std::vector<uint8_t>& frame, std::string& interfaceName, uint32_t timeoutMs,
                   CancelEvent* cancel) override {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            switch (socket_.Wait(deadline, cancel)) {
                case WaitOutcome::Ready: break;
                case WaitOutcome::TimedOut: return Status::TimedOut;
                case WaitOutcome::Cancelled: return Status::Cancelled;
                case WaitOutcome::Failed: return Status::Failed;
            }
            frame.resize(kCaptureLength);
            PacketSocket::Arrival arrival;
            switch (socket_.Receive(frame, arrival)) {
                case PacketSocket::Receipt::Frame: break;
                case PacketSocket::Receipt::NothingWaiting: continue;
                case PacketSocket::Receipt::Failed: return Status::Failed;
            }
            frame.resize(arrival.length);
            interfaceName = InterfaceName(arrival.interfaceIndex);
            return Status::Frame;
        }
    }

private:
    const std::string& InterfaceName(int index) {
        auto known = names_.find(index);
        if (known != names_.end()) return known->second;
        return names_[index] = socket_.InterfaceName(index);
    }

    PacketSocket socket_;
    std::map<int, std::string> names_;
};

}  // namespace

FrameListenerResult LinuxPlatform::ListenForFrames(const std::string& interfaceName, const MacAddress& sourcePrefix,
                                                   unsigned sourcePrefixDigits) {
    using Status = FrameListenerResult::Status;
    unsigned index = 0;
    if (!interfaceName.empty()) {
        index = ::if_nametoindex(interfaceName.c_str());
        if (index == 0) return {Status::NoInterface, nullptr};
    }
    std::optional<PacketSocket> socket = PacketSocket::Open(PacketSocket::Framing::WholeFrame);
    if (!socket) return {errno == EPERM || errno == EACCES ? Status::NoRights : Status::Failed, nullptr};
    const std::vector<sock_filter> program = FilterProgram(MatchOf(sourcePrefix, sourcePrefixDigits));
    if (!socket->Filter(program) || !socket->Bind(ETH_P_ALL, index)) return {Status::Failed, nullptr};

    // Multicast frames (LLDP, IPv6 neighbour discovery and listener reports)
    // reach the socket only where the adapter takes every multicast group:
    // asked of the Ethernet adapters listened on, and of no other.
    auto takeAllMulticast = [&socket](unsigned adapter) {
        if (socket->InterfaceMac(adapter)) socket->TakeAllMulticast(adapter);
    };
    if (index != 0) {
        takeAllMulticast(index);
    } else if (struct if_nameindex* interfaces = ::if_nameindex()) {
        for (const struct if_nameindex* entry = interfaces; entry->if_index != 0; ++entry)
            takeAllMulticast(entry->if_index);
        ::if_freenameindex(interfaces);
    }
    return {Status::Ok, std::make_unique<PacketListener>(std::move(*socket))};
}
