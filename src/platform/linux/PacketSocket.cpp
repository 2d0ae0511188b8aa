#include "platform/linux/PacketSocket.h"

#include "platform/linux/CloseAside.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

sockaddr_ll LinkAddress(uint16_t protocol, unsigned interfaceIndex) {
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(protocol);
    address.sll_ifindex = static_cast<int>(interfaceIndex);
    return address;
}

}  // namespace

std::optional<PacketSocket> PacketSocket::Open(Framing framing) {
    const int type = framing == Framing::Payload ? SOCK_DGRAM : SOCK_RAW;
    // Protocol 0: no frame is queued before Bind.
    const int descriptor = ::socket(AF_PACKET, type | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return std::nullopt;
    return PacketSocket(descriptor);
}

PacketSocket::~PacketSocket() {
    if (descriptor_.Valid()) CloseAside(descriptor_.Release());
}

bool PacketSocket::Filter(std::span<const sock_filter> program) {
    sock_fprog filter{static_cast<unsigned short>(program.size()), const_cast<sock_filter*>(program.data())};
    return ::setsockopt(descriptor_.Get(), SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) == 0;
}

bool PacketSocket::Bind(uint16_t protocol, unsigned interfaceIndex) {
    const sockaddr_ll local = LinkAddress(protocol, interfaceIndex);
    return ::bind(descriptor_.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

bool PacketSocket::TakeAllMulticast(unsigned interfaceIndex) {
    packet_mreq membership{};
    membership.mr_ifindex = static_cast<int>(interfaceIndex);
    membership.mr_type = PACKET_MR_ALLMULTI;
    return ::setsockopt(descriptor_.Get(), SOL_PACKET, PACKET_ADD_MEMBERSHIP, &membership, sizeof membership) == 0;
}

std::optional<MacAddress> PacketSocket::InterfaceMac(unsigned interfaceIndex) const {
    ifreq request{};
    request.ifr_ifindex = static_cast<int>(interfaceIndex);
    if (::ioctl(descriptor_.Get(), SIOCGIFNAME, &request) != 0) return std::nullopt;
    if (::ioctl(descriptor_.Get(), SIOCGIFHWADDR, &request) != 0 || request.ifr_hwaddr.sa_family != ARPHRD_ETHER)
        return std::nullopt;
    MacAddress::Bytes bytes;
    std::memcpy(bytes.data(), request.ifr_hwaddr.sa_data, bytes.size());
    return MacAddress(bytes);
}

std::string PacketSocket::InterfaceName(int interfaceIndex) const {
    ifreq request{};
    request.ifr_ifindex = interfaceIndex;
    if (::ioctl(descriptor_.Get(), SIOCGIFNAME, &request) != 0) return std::to_string(interfaceIndex);
    return request.ifr_name;
}

bool PacketSocket::SendTo(uint16_t protocol, unsigned interfaceIndex, const MacAddress& destination,
                          std::span<const uint8_t> payload) const {
    sockaddr_ll target = LinkAddress(protocol, interfaceIndex);
    target.sll_halen = 6;
    std::copy(destination.GetBytes().begin(), destination.GetBytes().end(), target.sll_addr);
    for (;;) {
        const ssize_t sent = ::sendto(descriptor_.Get(), payload.data(), payload.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&target), sizeof target);
        if (sent >= 0 || errno != EINTR) return sent == static_cast<ssize_t>(payload.size());
    }
}

WaitOutcome PacketSocket::Wait(std::chrono::steady_clock::time_point deadline, CancelEvent* cancel) const {
    short revents = 0;
    return WaitForDescriptor(descriptor_.Get(), POLLIN, deadline, cancel, revents);
}

PacketSocket::Receipt PacketSocket::Receive(std::span<uint8_t> buffer, Arrival& arrival) const {
    sockaddr_ll source{};
    socklen_t sourceSize = sizeof source;
    const ssize_t received = ::recvfrom(descriptor_.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&source), &sourceSize);
    if (received < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Receipt::NothingWaiting
                                                                                          : Receipt::Failed;
    arrival.length = static_cast<size_t>(received);
    arrival.interfaceIndex = source.sll_ifindex;
    arrival.packetType = source.sll_pkttype;
    return Receipt::Frame;
}
