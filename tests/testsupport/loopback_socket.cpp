/*
 * Small helpers for TCP sockets on the loopback interface, used by the test clients. Failures are
 * reported as values rather than exceptions, and a descriptor returned here belongs to the caller,
 * who has to close it.
 */
#include "testsupport/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace reelvane::testutil {

int connectLoopback(std::uint16_t port, int receiveBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Set before connecting, because the TCP handshake already announces a window based on this
    // size.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int listenLoopback(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The address asks for port 0, so only getsockname, after bind, can tell which one was given.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 1) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

std::uint16_t freeLoopbackPort() {
    std::uint16_t port = 0;
    const int fd = listenLoopback(port);
    if (fd < 0)
        return 0;
    ::close(fd);
    // Nothing reserves the port after the close, so another process may take it first.
    return port;
}

ReadResult readSome(int fd, std::string& into, std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (fd < 0)
        return ReadResult::Closed;
    // Also keeps a negative timeout from poll, which would take it as waiting without end.
    if (left.count() <= 0)
        return ReadResult::TimedOut;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, int(left.count())) <= 0)
        return ReadResult::TimedOut;
    char buf[65536];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // An orderly end (0) and an error such as a reset (-1) both count as Closed.
    if (n <= 0)
        return ReadResult::Closed;
    into.append(buf, std::size_t(n));
    return ReadResult::Data;
}

} // namespace reelvane::testutil
