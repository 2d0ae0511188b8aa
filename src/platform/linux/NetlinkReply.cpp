/*
 * Turns the kernel's raw rtnetlink answer bytes into route and neighbour records.
 * ParseNetlinkReply trims a datagram to its whole messages and hands them to mnl_cb_run.
 * mnl_cb_run checks each message's sequence and port, handles acknowledgements, errors and dump
 * ends itself, and passes data messages to ReadMessage. Route and neighbour messages are checked
 * for a full header and whole attributes, then decoded by per-attribute callbacks into a
 * NetlinkReply. ReadNetlinkAnswer merges reply after reply from a receive callback until one ends
 * the answer or the deadline passes.
 */
#include "platform/linux/NetlinkReply.h"

#include <libmnl/libmnl.h>
#include <linux/neighbour.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Only a payload of exactly four bytes counts as an address; it is taken as the raw u32 as the
// kernel sent it.
std::optional<IPv4Address> AddressAttribute(const nlattr* attribute) {
    if (mnl_attr_get_payload_len(attribute) != sizeof(uint32_t)) return std::nullopt;
    return IPv4Address(mnl_attr_get_u32(attribute));
}

// Only a next hop's gateway is read. Returning MNL_CB_OK for every attribute means an unknown or
// malformed one never stops parsing.
int ReadNextHopAttribute(const nlattr* attribute, void* context) {
    auto& route = *static_cast<NetlinkRoute*>(context);
    if (mnl_attr_get_type(attribute) == RTA_GATEWAY)
        if (const std::optional<IPv4Address> gateway = AddressAttribute(attribute)) route.gateways.push_back(*gateway);
    return MNL_CB_OK;
}

// The next hops of RTA_MULTIPATH: one rtnexthop after another, each
// followed by its own attributes within its length. A next hop that does
// not fit ends the list; what came before it is kept.
void ReadNextHops(const nlattr* multipath, NetlinkRoute& route) {
    const auto* at = static_cast<const uint8_t*>(mnl_attr_get_payload(multipath));
    size_t left = mnl_attr_get_payload_len(multipath);
    while (left >= sizeof(rtnexthop)) {
        rtnexthop hop;
        std::memcpy(&hop, at, sizeof hop);
        if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > left) return;
        const auto* attributes = at + RTNH_ALIGN(sizeof(rtnexthop));
        // rtnh_len is already at least sizeof(rtnexthop), 8 bytes, so this cannot wrap; a hop of
        // exactly 8 bytes has no attributes.
        const size_t attributesLength = hop.rtnh_len - std::min<size_t>(hop.rtnh_len, RTNH_ALIGN(sizeof(rtnexthop)));
        mnl_attr_parse_payload(attributes, attributesLength, ReadNextHopAttribute, &route);
        // Example: 24 bytes left and a hop of length 10 gives a step of 12, leaving 12 for the
        // next hop. A step that reaches the end marks the last hop.
        const size_t step = RTNH_ALIGN(hop.rtnh_len);
        if (step >= left) return;
        at += step;
        left -= step;
    }
}

int ReadRouteAttribute(const nlattr* attribute, void* context) {
    auto& route = *static_cast<NetlinkRoute*>(context);
    switch (mnl_attr_get_type(attribute)) {
        case RTA_OIF:
            // A wrong-sized RTA_OIF fails validation and leaves interfaceIndex unset, so
            // RouteInterface then finds no interface.
            if (mnl_attr_validate(attribute, MNL_TYPE_U32) >= 0) route.interfaceIndex = mnl_attr_get_u32(attribute);
            break;
        case RTA_DST:
            // A destination that is not four bytes long is recorded as absent.
            route.destination = AddressAttribute(attribute);
            break;
        case RTA_GATEWAY:
            if (const std::optional<IPv4Address> gateway = AddressAttribute(attribute))
                route.gateways.push_back(*gateway);
            break;
        case RTA_MULTIPATH:
            ReadNextHops(attribute, route);
            break;
        default:
            break;
    }
    return MNL_CB_OK;
}

// A message too short for its own header is damaged: it refuses the datagram.
bool HasHeader(const nlmsghdr* message, size_t headerSize) {
    if (mnl_nlmsg_get_payload_len(message) >= headerSize) return true;
    errno = EBADMSG;
    return false;
}

// The kernel fills a message with whole attributes up to its end; bytes
// left over that make no whole attribute mean the message was cut, and what
// it would have said there is lost.
bool AttributesFillMessage(const nlmsghdr* message, size_t headerSize) {
    const auto* at = static_cast<const char*>(mnl_nlmsg_get_payload_offset(message, headerSize));
    const auto* end = static_cast<const char*>(mnl_nlmsg_get_payload_tail(message));
    while (mnl_attr_ok(reinterpret_cast<const nlattr*>(at), static_cast<int>(end - at)))
        at = reinterpret_cast<const char*>(mnl_attr_next(reinterpret_cast<const nlattr*>(at)));
    if (at == end) return true;
    errno = EBADMSG;
    return false;
}

int ReadRoute(const nlmsghdr* message, NetlinkReply& reply) {
    // Both checks run before the rtmsg header is read, so a short or cut message refuses the whole
    // datagram with EBADMSG.
    if (!HasHeader(message, sizeof(rtmsg)) || !AttributesFillMessage(message, sizeof(rtmsg))) return MNL_CB_ERROR;
    const auto* header = static_cast<const rtmsg*>(mnl_nlmsg_get_payload(message));
    NetlinkRoute route;
    route.type = header->rtm_type;
    route.unicast = header->rtm_type == RTN_UNICAST;
    route.destinationLength = header->rtm_dst_len;
    const int result = mnl_attr_parse(message, sizeof(rtmsg), ReadRouteAttribute, &route);
    // route takes messages of any family, while routes keeps only IPv4 ones.
    reply.route = route;
    if (header->rtm_family == AF_INET) reply.routes.push_back(route);
    return result;
}

int ReadNeighbourAttribute(const nlattr* attribute, void* context) {
    auto& neighbour = *static_cast<NetlinkNeighbour*>(context);
    switch (mnl_attr_get_type(attribute)) {
        case NDA_DST:
            if (mnl_attr_get_payload_len(attribute) == sizeof(uint32_t))
                neighbour.address = IPv4Address(mnl_attr_get_u32(attribute));
            break;
        case NDA_LLADDR:
            if (mnl_attr_get_payload_len(attribute) == sizeof(MacAddress::Bytes)) {
                MacAddress::Bytes bytes;
                std::memcpy(bytes.data(), mnl_attr_get_payload(attribute), bytes.size());
                neighbour.mac = MacAddress(bytes);
            }
            break;
        case NDA_PROTOCOL:
            if (mnl_attr_validate(attribute, MNL_TYPE_U8) >= 0) neighbour.protocol = mnl_attr_get_u8(attribute);
            break;
        default:
            break;
    }
    return MNL_CB_OK;
}

int ReadNeighbour(const nlmsghdr* message, NetlinkReply& reply) {
    if (!HasHeader(message, sizeof(ndmsg)) || !AttributesFillMessage(message, sizeof(ndmsg))) return MNL_CB_ERROR;
    const auto* header = static_cast<const ndmsg*>(mnl_nlmsg_get_payload(message));
    // Neighbours of other families are skipped without refusing the datagram.
    if (header->ndm_family != AF_INET) return MNL_CB_OK;
    NetlinkNeighbour neighbour;
    neighbour.interfaceIndex = static_cast<uint32_t>(header->ndm_ifindex);
    neighbour.state = header->ndm_state;
    neighbour.flags = header->ndm_flags;
    const int result = mnl_attr_parse(message, sizeof(ndmsg), ReadNeighbourAttribute, &neighbour);
    // The entry is kept even without NDA_DST; Session::Get matches on address and interface
    // afterwards.
    reply.neighbours.push_back(neighbour);
    return result;
}

// Only data message types reach this callback; mnl_cb_run handles NLMSG_ERROR and NLMSG_DONE
// itself.
int ReadMessage(const nlmsghdr* message, void* context) {
    auto& reply = *static_cast<NetlinkReply*>(context);
    switch (message->nlmsg_type) {
        case RTM_NEWROUTE:
            return ReadRoute(message, reply);
        case RTM_NEWNEIGH:
            return ReadNeighbour(message, reply);
        default:
            return MNL_CB_OK;
    }
}

// The length of the datagram's leading run of whole messages: each with its
// length rounded up to 4 bytes inside the datagram, as libmnl reads a
// message's attributes up to that rounded end. libmnl itself also takes a
// length of 2 GiB or more for a negative one, which passes its bounds check
// and sends it far past the datagram; here no message that does not fit
// reaches it.
size_t WholeMessagesLength(std::span<const uint8_t> datagram) {
    size_t length = 0;
    // Each step adds at most `rest`, so `length` never exceeds the datagram size and the
    // subtraction cannot wrap.
    while (datagram.size() - length >= sizeof(nlmsghdr)) {
        nlmsghdr header;
        std::memcpy(&header, datagram.data() + length, sizeof header);
        const size_t rest = datagram.size() - length;
        // Example: in a 36-byte datagram, a message of length 34 rounds to 36 and fits. In a
        // 35-byte datagram, a message of length 35 rounds to 36 and stops the run.
        if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > rest || MNL_ALIGN(header.nlmsg_len) > rest)
            break;
        length += MNL_ALIGN(header.nlmsg_len);
    }
    return length;
}

}  // namespace

NetlinkReply ParseNetlinkReply(std::span<const uint8_t> datagram, uint32_t sequence, uint32_t portId) {
    NetlinkReply reply;
    // Cleared so a stale errno from earlier calls is never reported; a refusal that set none is
    // reported as EBADMSG.
    errno = 0;
    const int result =
        mnl_cb_run(datagram.data(), WholeMessagesLength(datagram), sequence, portId, ReadMessage, &reply);
    // mnl_cb_run stops on NLMSG_DONE or on an acknowledgement whose error is 0.
    if (result == MNL_CB_STOP) {
        reply.status = NetlinkReply::Status::Acknowledged;
    } else if (result == MNL_CB_ERROR) {
        reply.status = NetlinkReply::Status::Refused;
        reply.error = errno != 0 ? errno : EBADMSG;
    }
    // Any other result leaves the status Pending: the answer continues in the next datagram.
    return reply;
}

NetlinkAnswer ReadNetlinkAnswer(const NetlinkReceive& receive, uint32_t sequence, uint32_t portId,
                                std::chrono::steady_clock::time_point deadline) {
    NetlinkAnswer answer;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<std::span<const uint8_t>> datagram = receive(deadline);
        if (!datagram) {
            // The errno from receive is kept: ETIMEDOUT from the socket's wait, or the receive
            // failure.
            answer.error = errno;
            return answer;
        }
        NetlinkReply reply = ParseNetlinkReply(*datagram, sequence, portId);
        // Overwritten only when this datagram held a route, so the last route of the whole answer
        // survives.
        if (reply.route) answer.route = reply.route;
        answer.routes.insert(answer.routes.end(), reply.routes.begin(), reply.routes.end());
        answer.neighbours.insert(answer.neighbours.end(), reply.neighbours.begin(), reply.neighbours.end());
        // A datagram's data is merged before its status is checked, so messages sharing a datagram
        // with NLMSG_DONE are kept.
        if (reply.status == NetlinkReply::Status::Acknowledged) {
            answer.status = NetlinkAnswer::Status::Acknowledged;
            return answer;
        }
        if (reply.status == NetlinkReply::Status::Refused) {
            answer.status = NetlinkAnswer::Status::Refused;
            answer.error = reply.error;
            return answer;
        }
    }
    // Reached when the deadline passes between datagrams, before receive is asked again.
    answer.error = ETIMEDOUT;
    return answer;
}
