// Throughput of GET /healthz against nginx serving a small static file, measured with wrk in the
// same run on the same machine. Prints both figures and their ratio; skips when wrk or nginx is
// not installed (scripts/bench-http.sh installs them).
//
// Usage: http_bench [seconds per round (5)] [connections (32)] [rounds (3)]

#include "api/router.h"
#include "api/server.h"
#include "support/logger.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace reelvane;

namespace {

// Starts nginx as a child process and our server inside this one, then lets wrk load them in turn
// over loopback. findProgram locates the tools, freePort and accepts get nginx listening on a
// known port, and runWrk turns wrk's printed report into numbers. Each round measures both servers
// back to back, and the medians of the rounds give the final ratio. The child, the server and the
// temporary directory are taken down in that dependency order at the end.
std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = std::string(path ? path : "") + ":/usr/sbin:/sbin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return std::nullopt;
}

// Port 0 in the zeroed address makes the kernel choose one, which getsockname then reads back. The
// socket is closed before returning so that nginx can bind the port itself.
std::uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Opens a new socket for each try and reports whether something is listening on the loopback port.
bool accepts(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// The rate stays 0 when wrk could not be run or printed none. The percentiles keep wrk's own text
// with its unit, such as "250.00us", and are only printed, never computed with.
struct WrkResult {
    double requestsPerSecond = 0;
    std::string p50, p99;
    std::string problems; // non-2xx answers or socket errors, as wrk reports them
};

// Blocks until wrk exits. Its error output is merged into the pipe, so socket errors and
// complaints pass through the same line scan.
WrkResult runWrk(const std::string& wrk, std::uint16_t port, int seconds, int connections) {
    const std::string command =
        fmt::format("{} -t2 -c{} -d{}s --latency http://127.0.0.1:{}/healthz 2>&1", wrk,
                    connections, seconds, port);
    WrkResult result;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return result;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), int(line.size()), out)) {
        const std::string text(line.data());
        // Returns the trimmed text after the label: "  50%  250.00us" gives "250.00us". The label
        // must be in the line, which the conditions below check before calling.
        auto field = [&](std::string_view label) {
            std::string rest = text.substr(text.find(label) + label.size());
            rest.erase(0, rest.find_first_not_of(" \t"));
            rest.erase(rest.find_last_not_of(" \t\r\n") + 1);
            return rest;
        };
        // The space before "50%" and "99%" keeps a figure such as "93.50%" from matching, and the
        // first match wins.
        if (text.find("Requests/sec:") != std::string::npos)
            result.requestsPerSecond = std::atof(field("Requests/sec:").c_str());
        else if (text.find(" 50%") != std::string::npos && result.p50.empty())
            result.p50 = field("50%");
        else if (text.find(" 99%") != std::string::npos && result.p99.empty())
            result.p99 = field("99%");
        else if (text.find("Non-2xx") != std::string::npos ||
                 text.find("Socket errors") != std::string::npos)
            result.problems += text;
    }
    ::pclose(out);
    return result;
}

// Sorts its own copy, leaving the caller's rounds in order. An even count takes the upper middle
// value: of four rounds, the third smallest. No rounds give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // The program's log lines are not what is measured; the log must be a regular file.
    (void)log::init((std::filesystem::temp_directory_path() / "reelvane-bench.log").string());
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int connections = argc > 2 ? std::atoi(argv[2]) : 32;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;

    const auto wrk = findProgram("wrk");
    const auto nginx = findProgram("nginx");
    if (!wrk || !nginx) {
        std::puts("http_bench: wrk or nginx not installed, skipped (scripts/bench-http.sh installs "
                  "them)");
        return 0;
    }

    char dirTemplate[] = "/tmp/reelvane-http-bench-XXXXXX";
    const fs::path dir = ::mkdtemp(dirTemplate);
    ::chmod(dir.c_str(), 0755); // nginx workers run as another user
    fs::create_directories(dir / "www");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // nginx starts.
    std::ofstream(dir / "www/healthz") << R"({"status":"ok"})";

    // nginx at its best: workers on every core, no access log, unlimited keep-alive.
    const std::uint16_t nginxPort = freePort();
    // Doubled braces come out as single ones. With "daemon off" nginx stays in the foreground, so
    // the forked pid remains the master process that the later SIGTERM and waitpid address.
    std::ofstream(dir / "nginx.conf") << fmt::format(
        "worker_processes auto;\ndaemon off;\npid {0}/nginx.pid;\nerror_log {0}/error.log;\n"
        "events {{ worker_connections 4096; }}\n"
        "http {{\n  access_log off;\n  keepalive_requests 1000000;\n  server {{\n"
        "    listen 127.0.0.1:{1};\n    root {0}/www;\n"
        "    location = /healthz {{ default_type \"application/json; charset=utf-8\"; }}\n  "
        "}}\n}}\n",
        dir.string(), nginxPort);
    // The fork happens before our server is started. If exec fails, the child leaves through
    // _exit, which skips the exit handlers and stream flushing inherited from the parent.
    const pid_t nginxPid = ::fork();
    if (nginxPid == 0) {
        ::execl(nginx->c_str(), "nginx", "-p", dir.c_str(), "-c", (dir / "nginx.conf").c_str(),
                nullptr);
        ::_exit(127);
    }

    // Our server as the program runs it: the request log is written for every request.
    FILE* devNull = std::fopen("/dev/null", "w");
    api::ServerOptions options;
    // The callback keeps the raw stream pointer, so the stream must stay open until the server has
    // stopped.
    options.accessLog = [devNull](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), devNull);
    };
    api::HttpServer server(api::SetupRouter({}, {dir.string(), dir.string(), dir.string()}), options);
    if (!server.Start()) {
        std::puts("http_bench: the server did not start");
        ::kill(nginxPid, SIGTERM);
        ::waitpid(nginxPid, nullptr, 0);
        return 1;
    }

    // Waits up to about 5 s, 100 tries 50 ms apart, for nginx to listen.
    for (int i = 0; i < 100 && !accepts(nginxPort); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!accepts(nginxPort)) {
        std::puts("http_bench: nginx did not start");
        ::kill(nginxPid, SIGTERM);
        ::waitpid(nginxPid, nullptr, 0);
        return 1;
    }

    // The warm-up results are discarded.
    runWrk(*wrk, server.port(), 2, connections); // warm-up
    runWrk(*wrk, nginxPort, 2, connections);
    std::vector<double> ours, theirs;
    // Alternating the servers within a round spreads slow changes in the machine's load over both.
    for (int r = 0; r < rounds; ++r) {
        const WrkResult a = runWrk(*wrk, server.port(), seconds, connections);
        const WrkResult b = runWrk(*wrk, nginxPort, seconds, connections);
        fmt::print("round {}: reelvane {:>10.0f} req/s (p50 {}, p99 {}) | nginx {:>10.0f} req/s "
                   "(p50 {}, p99 {})\n",
                   r + 1, a.requestsPerSecond, a.p50, a.p99, b.requestsPerSecond, b.p50, b.p99);
        if (!a.problems.empty())
            fmt::print("  reelvane: {}", a.problems);
        if (!b.problems.empty())
            fmt::print("  nginx: {}", b.problems);
        ours.push_back(a.requestsPerSecond);
        theirs.push_back(b.requestsPerSecond);
    }

    // The server stops before its log stream is closed, and nginx is reaped before the directory
    // it serves from is deleted.
    server.Stop();
    ::kill(nginxPid, SIGTERM);
    ::waitpid(nginxPid, nullptr, 0);
    std::fclose(devNull);
    fs::remove_all(dir);

    const double a = median(ours), b = median(theirs);
    fmt::print("\nGET /healthz, {} connections, median of {} rounds of {} s\n", connections, rounds,
               seconds);
    // The check on the divisor covers zero rounds and an nginx that gave no rate; the ratio is
    // then printed as 0.
    fmt::print("  reelvane {:.0f} req/s, nginx {:.0f} req/s, ratio {:.2f} (budget >= 0.70)\n", a, b,
               b > 0 ? a / b : 0);
    return 0;
}
