#include "platform/linux/NeighbourTable.h"

#include "platform/linux/NetlinkReply.h"

#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <span>
#include <vector>

namespace {

// How long the kernel may take over its whole answer to one request before
// the request counts as failed. A request is answered at once, and a dump
// of a table of thousands of entries within milliseconds, however many
// datagrams it takes; the bound is what ends an answer that never ends.
constexpr std::chrono::milliseconds kAnswerTime{5000};

}  // namespace

// One rtnetlink socket, for as many requests as its owner makes, one at a
// time: each waits for its own answer, told apart by its sequence number.
class NeighbourTable::RouteSocket {
public:
    RouteSocket() : socket_(mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC)), buffer_(MNL_SOCKET_BUFFER_SIZE) {
        if (!socket_) return;
        if (mnl_socket_bind(socket_, 0, MNL_SOCKET_AUTOPID) != 0) {
            mnl_socket_close(socket_);
            socket_ = nullptr;
        }
    }
    ~RouteSocket() {
        if (socket_) mnl_socket_close(socket_);
    }
    RouteSocket(const RouteSocket&) = delete;
    RouteSocket& operator=(const RouteSocket&) = delete;

    // A fresh request of `type` with `flags` (NLM_F_REQUEST added, and
    // NLM_F_ACK unless it is a dump, which ends in NLMSG_DONE), in the
    // socket's buffer.
    nlmsghdr* Begin(uint16_t type, uint16_t flags) {
        nlmsghdr* request = mnl_nlmsg_put_header(buffer_.data());
        request->nlmsg_type = type;
        request->nlmsg_flags = NLM_F_REQUEST | flags;
        if ((flags & NLM_F_DUMP) != NLM_F_DUMP) request->nlmsg_flags |= NLM_F_ACK;
        request->nlmsg_seq = ++sequence_;
        return request;
    }

    // Sends the request and reads the answer up to the kernel's
    // acknowledgement or the end of its dump, over as many datagrams as it
    // takes within kAnswerTime; the last route message of the answer goes
    // to `route`, its neighbour messages to `neighbours`, all its route
    // messages to `routes`. False when the
    // kernel refused it or its answer did not end in time (errno tells why).
    bool Transact(nlmsghdr* request, std::optional<NetlinkRoute>* route = nullptr,
                  std::vector<NetlinkNeighbour>* neighbours = nullptr, std::vector<NetlinkRoute>* routes = nullptr) {
        if (!socket_ || mnl_socket_sendto(socket_, request, request->nlmsg_len) < 0) return false;
        NetlinkAnswer answer =
            ReadNetlinkAnswer([this](auto deadline) { return Receive(deadline); }, request->nlmsg_seq,
                              mnl_socket_get_portid(socket_), std::chrono::steady_clock::now() + kAnswerTime);
        if (route) *route = answer.route;
        if (neighbours) *neighbours = std::move(answer.neighbours);
        if (routes) *routes = std::move(answer.routes);
        errno = answer.error;
        return answer.status == NetlinkAnswer::Status::Acknowledged;
    }

private:
    // The next datagram that arrives by `deadline`, in the socket's buffer.
    std::optional<std::span<const uint8_t>> Receive(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                errno = ETIMEDOUT;
                return std::nullopt;
            }
            pollfd readable{mnl_socket_get_fd(socket_), POLLIN, 0};
            const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno != EINTR) return std::nullopt;
            if (ready <= 0) continue;
            const ssize_t received = mnl_socket_recvfrom(socket_, buffer_.data(), buffer_.size());
            if (received < 0 && errno == EINTR) continue;
            if (received < 0) return std::nullopt;
            return std::span<const uint8_t>(buffer_.data(), static_cast<size_t>(received));
        }
    }

    mnl_socket* socket_;
    std::vector<uint8_t> buffer_;
    unsigned int sequence_ = 0;
};

namespace {

using NeighbourTable::Record;
using NeighbourTable::RouteSocket;

// The interface of the kernel's unicast route to `address`, if it has one.
std::optional<uint32_t> RouteInterface(RouteSocket& socket, uint32_t address) {
    nlmsghdr* request = socket.Begin(RTM_GETROUTE, 0);
    auto* route = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(rtmsg)));
    route->rtm_family = AF_INET;
    route->rtm_dst_len = 32;
    mnl_attr_put(request, RTA_DST, sizeof address, &address);
    std::optional<NetlinkRoute> answer;
    if (!socket.Transact(request, &answer) || !answer || !answer->unicast) return std::nullopt;
    return answer->interfaceIndex;
}

nlmsghdr* BeginNeighbour(RouteSocket& socket, uint16_t type, uint16_t flags, uint32_t interfaceIndex,
                         IPv4Address address) {
    nlmsghdr* request = socket.Begin(type, flags);
    auto* neighbour = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ndmsg)));
    neighbour->ndm_family = AF_INET;
    neighbour->ndm_ifindex = static_cast<int>(interfaceIndex);
    const uint32_t value = address.GetNetworkOrder();
    mnl_attr_put(request, NDA_DST, sizeof value, &value);
    return request;
}

// Administratively up with its carrier on: frames can leave through it.
bool InterfaceIsUp(uint32_t interfaceIndex) {
    ifreq request{};
    if (!::if_indextoname(interfaceIndex, request.ifr_name)) return false;
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return false;
    const bool read = ::ioctl(descriptor, SIOCGIFFLAGS, &request) == 0;
    ::close(descriptor);
    return read && (request.ifr_flags & IFF_UP) && (request.ifr_flags & IFF_RUNNING);
}

std::optional<std::vector<Record>> Dump(RouteSocket& socket) {
    nlmsghdr* request = socket.Begin(RTM_GETNEIGH, NLM_F_DUMP);
    auto* neighbour = static_cast<ndmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ndmsg)));
    neighbour->ndm_family = AF_INET;
    std::vector<Record> records;
    if (!socket.Transact(request, nullptr, &records)) return std::nullopt;
    return records;
}

// Our permanent, tagged entry binding `address` to `mac` on `interfaceIndex`:
// created only where there is no entry (NLM_F_EXCL), or put in place of an
// entry that exists (NLM_F_REPLACE without NLM_F_CREATE, which fails if it
// has gone meanwhile).
bool WriteOurs(RouteSocket& socket, uint32_t interfaceIndex, IPv4Address address, const MacAddress& mac,
               bool replacing) {
    const uint16_t flags = replacing ? NLM_F_REPLACE : NLM_F_CREATE | NLM_F_EXCL;
    nlmsghdr* request = BeginNeighbour(socket, RTM_NEWNEIGH, flags, interfaceIndex, address);
    static_cast<ndmsg*>(mnl_nlmsg_get_payload(request))->ndm_state = NUD_PERMANENT;
    mnl_attr_put(request, NDA_LLADDR, mac.GetBytes().size(), mac.GetBytes().data());
    mnl_attr_put_u8(request, NDA_PROTOCOL, kNeighbourTag);
    return socket.Transact(request);
}

// How often Set reads the entry again when it changed between its read and
// its write: the kernel makes and drops dynamic entries as traffic comes.
constexpr int kSetAttempts = 4;

}  // namespace

namespace NeighbourTable {

bool IsOurs(const Record& record) {
    return record.protocol == kNeighbourTag && (record.state & NUD_PERMANENT) && !(record.flags & NTF_EXT_LEARNED);
}

bool IsReplaceable(const Record& record) {
    if (record.state & (NUD_PERMANENT | NUD_NOARP)) return false;
    if (record.flags & NTF_EXT_LEARNED) return false;
    return !record.protocol || *record.protocol == kNeighbourTag;
}

std::string ForeignKind(const Record& record) {
    std::string kind;
    auto add = [&kind](const std::string& word) { kind += kind.empty() ? word : ", " + word; };
    if (record.state & NUD_PERMANENT) add("permanent");
    if (record.state & NUD_NOARP) add("noarp");
    if (record.flags & NTF_EXT_LEARNED) add("externally learned");
    if (record.protocol && *record.protocol != kNeighbourTag) add("protocol " + std::to_string(*record.protocol));
    if (kind.empty()) add("state " + std::to_string(record.state));
    return kind;
}

Session::Session() : socket_(std::make_unique<RouteSocket>()) {}

Session::~Session() = default;

std::optional<uint32_t> Session::RouteInterface(IPv4Address address) {
    return ::RouteInterface(*socket_, address.GetNetworkOrder());
}

bool Session::Get(uint32_t interfaceIndex, IPv4Address address, std::optional<Record>& record) {
    record.reset();
    // Only this address on this interface: one answer, however large the table.
    nlmsghdr* request = BeginNeighbour(*socket_, RTM_GETNEIGH, 0, interfaceIndex, address);
    std::vector<Record> records;
    if (!socket_->Transact(request, nullptr, &records)) return errno == ENOENT;
    for (const Record& found : records)
        if (found.interfaceIndex == interfaceIndex && found.address == address) record = found;
    return true;
}

SetResult Session::Set(IPv4Address address, const MacAddress& mac) {
    SetResult result;
    const std::optional<uint32_t> interfaceIndex = RouteInterface(address);
    if (!interfaceIndex) {
        errno = ENETUNREACH;
        return result;
    }
    for (int attempt = 0; attempt < kSetAttempts; ++attempt) {
        std::optional<Record> existing;
        if (!Get(*interfaceIndex, address, existing)) return result;
        // Someone else's entry is theirs to keep.
        if (existing && !IsOurs(*existing) && !IsReplaceable(*existing)) {
            result.status = SetResult::Status::Foreign;
            result.foreign = existing;
            errno = EEXIST;
            return result;
        }
        if (WriteOurs(*socket_, *interfaceIndex, address, mac, existing.has_value())) {
            interfacesSet_.insert(*interfaceIndex);
            result.status = SetResult::Status::Set;
            return result;
        }
        // An entry came (EEXIST) or went (ENOENT) since it was read: read again.
        if (errno != EEXIST && errno != ENOENT) return result;
    }
    errno = EAGAIN;
    return result;
}

bool Session::Remove(IPv4Address address) {
    std::set<uint32_t> interfaces = interfacesSet_;
    if (const std::optional<uint32_t> routed = RouteInterface(address)) interfaces.insert(*routed);
    bool removed = true;
    for (const uint32_t interfaceIndex : interfaces) {
        std::optional<Record> entry;
        if (!Get(interfaceIndex, address, entry)) {
            removed = false;
            continue;
        }
        if (!entry || !IsOurs(*entry)) continue;
        nlmsghdr* request = BeginNeighbour(*socket_, RTM_DELNEIGH, 0, interfaceIndex, address);
        if (!socket_->Transact(request) && errno != ENOENT) removed = false;
    }
    return removed;
}

std::optional<Record> Session::FindOwn(IPv4Address address) {
    const std::optional<uint32_t> interfaceIndex = RouteInterface(address);
    std::optional<Record> entry;
    if (!interfaceIndex || !Get(*interfaceIndex, address, entry) || !entry || !IsOurs(*entry)) return std::nullopt;
    interfacesSet_.insert(*interfaceIndex);
    return entry;
}

std::optional<Record> Session::FindForeign(IPv4Address address) {
    const std::optional<uint32_t> interfaceIndex = RouteInterface(address);
    std::optional<Record> entry;
    if (!interfaceIndex || !Get(*interfaceIndex, address, entry) || !entry) return std::nullopt;
    if (IsOurs(*entry) || IsReplaceable(*entry)) return std::nullopt;
    return entry;
}

NeighbourCheck Session::Check(IPv4Address address, const MacAddress& mac) {
    const std::optional<uint32_t> interfaceIndex = RouteInterface(address);
    if (!interfaceIndex || !InterfaceIsUp(*interfaceIndex)) return NeighbourCheck::NoRoute;
    std::optional<Record> entry;
    if (!Get(*interfaceIndex, address, entry)) return NeighbourCheck::Unknown;
    return entry && entry->mac == mac && IsOurs(*entry) ? NeighbourCheck::Present : NeighbourCheck::Missing;
}

SetResult Set(IPv4Address address, const MacAddress& mac) { return Session().Set(address, mac); }

std::optional<uint32_t> RouteInterface(IPv4Address address) { return Session().RouteInterface(address); }

NeighbourCheck Check(IPv4Address address, const MacAddress& mac) { return Session().Check(address, mac); }

bool RemoveOwn(IPv4Address address) {
    RouteSocket socket;
    const std::optional<std::vector<Record>> records = Dump(socket);
    if (!records) return false;
    bool removed = true;
    for (const Record& record : *records) {
        if (record.address != address || !IsOurs(record)) continue;
        nlmsghdr* request = BeginNeighbour(socket, RTM_DELNEIGH, 0, record.interfaceIndex, address);
        if (!socket.Transact(request) && errno != ENOENT) removed = false;
    }
    return removed;
}

std::optional<std::vector<Record>> List() {
    RouteSocket socket;
    return Dump(socket);
}

std::optional<HostRouters> ListRouters() {
    RouteSocket socket;
    nlmsghdr* request = socket.Begin(RTM_GETROUTE, NLM_F_DUMP);
    auto* route = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(request, sizeof(rtmsg)));
    route->rtm_family = AF_INET;
    std::vector<NetlinkRoute> routes;
    if (!socket.Transact(request, nullptr, nullptr, &routes)) return std::nullopt;
    HostRouters routers;
    for (const NetlinkRoute& found : routes) {
        // The local table holds one local route for each address of the host.
        if (found.type == RTN_LOCAL && found.destination && found.destinationLength == 32)
            routers.ownAddresses.push_back(*found.destination);
        routers.gateways.insert(routers.gateways.end(), found.gateways.begin(), found.gateways.end());
    }
    return routers;
}

}  // namespace NeighbourTable
