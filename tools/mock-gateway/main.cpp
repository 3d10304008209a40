/*
 * Runs the mock gateway from the command line until SIGINT or SIGTERM arrives. The arguments
 * become options and failure switches, the server answers on a thread of its own, and the main
 * thread prints a config snippet and waits. The exit status is 2 for bad arguments, 1 for a failed
 * start and 0 otherwise.
 */
#include "mock-gateway/command_line.h"
#include "mock-gateway/mock_gateway.h"

#include <csignal>
#include <cstdio>
#include <fmt/format.h>
#include <vector>

using namespace reelvane::mockgateway;

namespace {

void logAnswer(const reelvane::testutil::HttpRequest& request,
               const reelvane::testutil::HttpReply& reply) {
    // The image protocol carries its key in the query: leave the query out.
    const std::string_view target = request.target;
    // Without a '?', find gives npos and substr keeps the whole target.
    fmt::print(stderr, "{} {} -> {}\n", request.method, target.substr(0, target.find('?')),
               reply.status);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    auto cl = parseCommandLine(args);
    if (!cl) {
        fmt::print(stderr, "mock-gateway: {}\n", cl.error().text);
        return 2;
    }
    if (cl->help) {
        fmt::print("{}", usage());
        return 0;
    }

    // Blocked before the server's thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the signal mask of the thread that creates it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (!cl->quiet)
        cl->options.onAnswer = logAnswer;
    auto mock = MockGateway::start(cl->options);
    if (!mock) {
        fmt::print(stderr, "{}\n", mock.error().text);
        return 1;
    }
    for (const auto& [channel, failures] : cl->failures)
        (*mock)->setFailures(channel, failures);

    fmt::print("# mock gateway serving at {}; put these into config.yaml:\n{}", (*mock)->baseUrl(),
               configSnippet((*mock)->baseUrl(), cl->options));
    // Output to a pipe is buffered, so a script waiting for the address would not see it before
    // the program ends.
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    (*mock)->stop();
    return 0;
}
