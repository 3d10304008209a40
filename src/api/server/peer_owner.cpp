#include "api/server/peer_owner.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace reelvane::api::server {

namespace {

// The two ends of the connection from our socket's point of view. sockaddr_storage has room for
// either family, and ss_family tells which one it holds.
struct AddressPair {
    sockaddr_storage ours{};
    sockaddr_storage theirs{};
};

// A listener on "::" sees IPv4 clients as ::ffff:a.b.c.d; their own sockets are plain IPv4.
void unmapV4(sockaddr_storage& a) {
    if (a.ss_family != AF_INET6)
        return;
    const auto v6 = reinterpret_cast<const sockaddr_in6&>(a);
    if (!IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
        return;
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = v6.sin6_port;
    std::memcpy(&v4.sin_addr, v6.sin6_addr.s6_addr + 12, 4);
    // Clearing first leaves no IPv6 bytes behind the shorter IPv4 address.
    a = {};
    std::memcpy(&a, &v4, sizeof v4);
}

Result<AddressPair> addressesOf(int fd) {
    AddressPair pair;
    socklen_t len = sizeof pair.ours;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&pair.ours), &len) != 0)
        return fail(fmt::format("getsockname: {}", std::strerror(errno)));
    // getsockname() overwrote `len` with the size of the address it returned, so the full capacity
    // is set again.
    len = sizeof pair.theirs;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&pair.theirs), &len) != 0)
        return fail(fmt::format("getpeername: {}", std::strerror(errno)));
    unmapV4(pair.ours);
    unmapV4(pair.theirs);
    // A Unix socket, for instance, ends here. Past this check both ends share one family, which
    // fillEnd() and procText() rely on when they treat whatever is not AF_INET as IPv6.
    if (pair.ours.ss_family != pair.theirs.ss_family ||
        (pair.ours.ss_family != AF_INET && pair.ours.ss_family != AF_INET6))
        return fail("not a TCP/IP connection");
    return pair;
}

// Port (network order) and address bytes as the socket identity wants them.
void fillEnd(const sockaddr_storage& a, __be16& port, __be32 (&addr)[4]) {
    // An IPv4 address fills only addr[0]; the other three words stay zero.
    std::memset(addr, 0, sizeof addr);
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        port = v4.sin_port;
        std::memcpy(addr, &v4.sin_addr, 4);
    } else {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        port = v6.sin6_port;
        std::memcpy(addr, &v6.sin6_addr, 16);
    }
}

// One netlink socket per thread that looks up owners; the accept path runs on few threads.
class DiagSocket {
public:
    DiagSocket() {
        // If this fails, fd_ stays negative for the life of the thread, and askNetlink() reports
        // an error on each call.
        fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
        // The kernel answers at once; never let the accept path hang on it.
        const timeval limit{1, 0};
        if (fd_ >= 0)
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~DiagSocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

Result<uid_t> askNetlink(const AddressPair& pair) {
    thread_local DiagSocket diag;
    if (diag.fd() < 0)
        return fail(fmt::format("netlink socket: {}", std::strerror(errno)));

    // Header and request form one message, so a single sendto() carries both and nlmsg_len covers
    // the whole struct. Fields not set below are zero.
    struct {
        nlmsghdr head;
        inet_diag_req_v2 req;
    } msg{};
    msg.head.nlmsg_len = sizeof msg;
    msg.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // Without NLM_F_DUMP the request asks for one socket by its identity, not for a listing.
    msg.head.nlmsg_flags = NLM_F_REQUEST;
    static thread_local __u32 sequence = 0;
    msg.head.nlmsg_seq = ++sequence;
    msg.req.sdiag_family = std::uint8_t(pair.ours.ss_family);
    msg.req.sdiag_protocol = IPPROTO_TCP;
    // A bit mask of TCP states; with all bits set, no state is excluded.
    msg.req.idiag_states = ~0u;
    // The peer's socket: its source is their end, its destination ours.
    fillEnd(pair.theirs, msg.req.id.idiag_sport, msg.req.id.idiag_src);
    fillEnd(pair.ours, msg.req.id.idiag_dport, msg.req.id.idiag_dst);
    // The cookie of the peer's socket is not known here, and this value tells the kernel not to
    // compare it.
    msg.req.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    msg.req.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.fd(), &msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) < 0)
        return fail(fmt::format("netlink send: {}", std::strerror(errno)));

    // Aligned for nlmsghdr because the buffer is read through that type.
    alignas(nlmsghdr) std::array<char, 8192> buf;
    while (true) {
        const ssize_t n = ::recv(diag.fd(), buf.data(), buf.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // The one-second receive timeout ends here too, as EAGAIN, and peerOwner() then turns to
        // /proc.
        if (n < 0)
            return fail(fmt::format("netlink receive: {}", std::strerror(errno)));
        auto* h = reinterpret_cast<nlmsghdr*>(buf.data());
        // One datagram may hold several messages; NLMSG_NEXT moves to the next and lowers `left`.
        // When none of them settles the lookup, the outer loop receives again.
        for (int left = int(n); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_seq != msg.head.nlmsg_seq)
                continue; // an answer to an earlier lookup that gave up
            if (h->nlmsg_type == NLMSG_ERROR) {
                // The kernel sends errors as negative errno values, so -2 is reported as the text
                // for 2, ENOENT.
                const auto* err = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
                return fail(fmt::format("netlink lookup: {}", std::strerror(-err->error)));
            }
            if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY)
                return uid_t(static_cast<const inet_diag_msg*>(NLMSG_DATA(h))->idiag_uid);
        }
    }
}

// The address as /proc/net/tcp{,6} prints it: the 32-bit words of the address in host order,
// then the port, in upper-case hex.
std::string procText(const sockaddr_storage& a) {
    std::string out;
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        out = fmt::format("{:08X}:{:04X}", v4.sin_addr.s_addr, ntohs(v4.sin_port));
    } else {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        std::uint32_t words[4];
        std::memcpy(words, &v6.sin6_addr, 16);
        out = fmt::format("{:08X}{:08X}{:08X}{:08X}:{:04X}", words[0], words[1], words[2], words[3],
                          ntohs(v6.sin6_port));
    }
    return out;
}

Result<uid_t> askProc(const AddressPair& pair) {
    const char* table = pair.ours.ss_family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6";
    std::ifstream in(table);
    if (!in)
        return fail(fmt::format("{}: {}", table, std::strerror(errno)));
    // The row sought belongs to the peer's socket, so their address stands in its local column and
    // ours in the remote one.
    const std::string local = procText(pair.theirs), remote = procText(pair.ours);
    std::string line;
    std::getline(in, line); // column titles
    while (std::getline(in, line)) {
        // "  sl  local_address rem_address   st tx_queue:rx_queue tr:tm->when retrnsmt   uid ..."
        char sl[16], loc[64], rem[64], st[8], queues[40], timer[40], retr[16];
        unsigned uid = 0;
        // Each width is one less than its buffer, leaving room for the NUL. A line that does not
        // yield all eight fields is skipped.
        if (std::sscanf(line.c_str(), "%15s %63s %63s %7s %39s %39s %15s %u", sl, loc, rem, st,
                        queues, timer, retr, &uid) != 8)
            continue;
        if (local == loc && remote == rem)
            return uid_t(uid);
    }
    return fail(fmt::format("{}: no socket {} -> {}", table, local, remote));
}

} // namespace

Result<uid_t> peerOwner(int fd) {
    const auto pair = TRY(addressesOf(fd));
    if (auto uid = askNetlink(pair))
        return uid;
    else if (auto fromProc = askProc(pair))
        return fromProc;
    else
        return fail(uid.error().text + "; " + fromProc.error().text);
}

} // namespace reelvane::api::server
