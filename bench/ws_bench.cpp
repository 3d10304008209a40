// WebSocket push under load: 50 clients, 1,000 task updates per second through the event bus.
// Reports whether every client received every update and the delivery latency (publish to
// read by the client).
//
// Usage: ws_bench [seconds (5)] [clients (50)] [updates per second (1000)]

#include "api/handler/ws_handler.h"
#include "api/router.h"
#include "api/server.h"
#include "eventbus/channel_bus.h"
#include "support/logger.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace reelvane;
using Clock = std::chrono::steady_clock;

namespace {

// Publisher and reader run in one process and share this steady clock, so subtracting a stamp
// taken by one from a reading by the other gives a true delay, unaffected by changes to the wall
// clock.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Opens a blocking connection on loopback and completes the WebSocket handshake. The caller owns
// the returned descriptor; -1 means the connection or the upgrade was refused.
int connectClient(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return -1;
    const std::string hello =
        fmt::format("GET /ws?api_key=bench HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nUpgrade: websocket\r\n"
                    "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                    "Sec-WebSocket-Version: 13\r\n\r\n",
                    port);
    ::send(fd, hello.data(), hello.size(), 0);
    std::string answer;
    char c;
    // One byte at a time, so that reading stops exactly at the blank line. A larger read could
    // swallow the start of the first frame, which the reader thread would then miss.
    while (!answer.ends_with("\r\n\r\n") && ::recv(fd, &c, 1, 0) == 1)
        answer.push_back(c);
    if (!answer.starts_with("HTTP/1.1 101")) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// While the reader thread runs, it alone touches `buffer` and `received`; main looks at the counts
// after joining it. `buffer` carries an unfinished frame from one read to the next.
struct Client {
    int fd = -1;
    std::string buffer;
    std::uint64_t received = 0;
};

} // namespace

int main(int argc, char** argv) {
    // The program's log lines are not what is measured; the log must be a regular file.
    (void)log::init((std::filesystem::temp_directory_path() / "reelvane-bench.log").string());
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int clientCount = argc > 2 ? std::atoi(argv[2]) : 50;
    const int rate = argc > 3 ? std::atoi(argv[3]) : 1000;

    auto bus = eventbus::NewChannelBus();
    auto ws = api::handler::NewWSHandler(bus);
    api::RouteHandlers handlers;
    handlers.webSocket = ws;
    FILE* devNull = std::fopen("/dev/null", "w");
    api::ServerOptions options;
    // The lambda keeps the bare FILE pointer, so the file has to stay open until the server has
    // stopped.
    options.accessLog = [devNull](std::string_view l) {
        std::fwrite(l.data(), 1, l.size(), devNull);
    };
    auto server =
        std::make_unique<api::HttpServer>(api::SetupRouter(handlers, {"/tmp", "/tmp", "/tmp"}), options);
    if (!server->Start())
        return 1;

    // Sized once and not resized later: each epoll event carries an index into this vector.
    std::vector<Client> clients(static_cast<std::size_t>(clientCount));
    const int epoll = ::epoll_create1(0);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        clients[i].fd = connectClient(server->port());
        if (clients[i].fd < 0) {
            std::puts("ws_bench: a client could not connect");
            return 1;
        }
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, clients[i].fd, &ev);
    }
    // A client may have its 101 answer before the handler counts it. Publishing earlier could cost
    // that client the first updates and make it look like a lost delivery.
    while (ws->ClientCount() < clients.size())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const std::uint64_t total = std::uint64_t(seconds) * std::uint64_t(rate);
    std::vector<std::int64_t> latencies;
    // One entry per update and client, 5 * 1000 * 50 = 250,000 by default, reserved so that the
    // reader does not stop to reallocate while it is measuring.
    latencies.reserve(total * clients.size());
    std::atomic<bool> publishing{true};

    std::thread reader([&] {
        std::vector<epoll_event> events(64);
        char buf[65536];
        auto idleSince = Clock::now();
        // After publishing ends, the reader goes on until a full second has passed without an
        // event, so updates still in flight are counted. The 50 ms wait limit lets it notice the
        // change even when no data arrives.
        while (publishing || Clock::now() - idleSince < std::chrono::seconds(1)) {
            const int n = ::epoll_wait(epoll, events.data(), int(events.size()), 50);
            if (n > 0)
                idleSince = Clock::now();
            for (int e = 0; e < n; ++e) {
                Client& c = clients[events[std::size_t(e)].data.u64];
                const ssize_t got = ::recv(c.fd, buf, sizeof buf, 0);
                if (got <= 0)
                    continue;
                c.buffer.append(buf, std::size_t(got));
                // One read may hold several frames or only part of one. Server frames are
                // unmasked, so the payload follows the header directly. A length of 126 means that
                // the next two bytes hold the real length, high byte first: 0x01 0x2C is 300,
                // making a frame of 304 bytes with its header.
                while (c.buffer.size() >= 2) {
                    std::size_t header = 2, length = std::uint8_t(c.buffer[1]) & 0x7F;
                    if (length == 126) {
                        if (c.buffer.size() < 4)
                            break;
                        header = 4;
                        length = (std::size_t(std::uint8_t(c.buffer[2])) << 8) |
                                 std::uint8_t(c.buffer[3]);
                    }
                    if (c.buffer.size() < header + length)
                        break;
                    const std::string payload = c.buffer.substr(header, length);
                    c.buffer.erase(0, header + length);
                    // Frames without a stamp are skipped and not counted; they have already left
                    // the buffer, so the loop moves on. The 9 below is the length of the searched
                    // text, and atoll stops at the comma after the number.
                    const auto at = payload.find("\"sentNs\":");
                    if (at == std::string::npos)
                        continue;
                    latencies.push_back(nowNs() - std::atoll(payload.c_str() + at + 9));
                    ++c.received;
                }
            }
        }
    });

    const std::string padding(180, 'x'); // a task update is a few hundred bytes
    const auto start = Clock::now();
    for (std::uint64_t i = 0; i < total; ++i) {
        // Each update is due at a fixed offset from the start, so delays do not add up: at 1,000
        // per second, number 1500 is due at 1.5 s. A publisher that has fallen behind does not
        // sleep and catches up.
        std::this_thread::sleep_until(start +
                                      std::chrono::microseconds(i * 1000000 / std::uint64_t(rate)));
        // The stamp is taken while the message is being formatted, so the latency includes the
        // Publish call itself.
        bus->Publish(fmt::format(
            R"({{"type":"task_update","data":{{"id":"{}","status":"processing","progress":50,"sentNs":{},"pad":"{}"}}}})",
            i, nowNs(), padding));
    }
    // Taken before the reader drains, so its last idle second does not lower the reported rate.
    const double publishSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    publishing = false;
    reader.join();

    // A client is complete only at exactly `total`; an update received twice would also make it
    // differ.
    std::uint64_t complete = 0, fewest = total;
    for (const auto& c : clients) {
        complete += c.received == total ? 1 : 0;
        fewest = std::min(fewest, c.received);
    }
    std::sort(latencies.begin(), latencies.end());
    // Needs the sorted list. The position is rounded down: with 250,000 entries, p99 reads index
    // 247,499. Nanoseconds become milliseconds.
    auto pct = [&](double p) {
        return latencies.empty()
                   ? 0.0
                   : double(latencies[std::size_t(p * double(latencies.size() - 1))]) / 1e6;
    };
    fmt::print("WebSocket push: {} clients, {} updates in {:.2f} s ({:.0f}/s)\n", clients.size(),
               total, publishSeconds, double(total) / publishSeconds);
    fmt::print("  clients with every update: {}/{} (fewest received: {})\n", complete,
               clients.size(), fewest);
    fmt::print(
        "  latency ms: p50 {:.3f}, p99 {:.3f}, max {:.3f} (budget: all delivered, p99 < 20)\n",
        pct(0.50), pct(0.99), latencies.empty() ? 0.0 : double(latencies.back()) / 1e6);

    for (auto& c : clients)
        ::close(c.fd);
    // Stopped before the bus and the log file are closed, since its access log writes to that
    // file.
    server->Stop();
    bus->Close();
    std::fclose(devNull);
    // Only complete delivery decides the exit code; the latency budget is printed but not
    // enforced.
    return complete == clients.size() ? 0 : 1;
}
