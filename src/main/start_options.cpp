/*
 * Turns the command line into what a run needs. readCommandLine() yields the parsed options,
 * settleProgramFolder() fixes the folder they name, and startOptionsFor() builds the start options
 * from them. In demo mode those carry startBundledGateway as a callback, so the mock starts when
 * the callback is called.
 */
#include "main/start_options.h"

#include "config/paths.h"
#include "mock-gateway/mock_gateway.h"

#include <fmt/format.h>

#include <cstdio>
#include <vector>

namespace reelvane::entry {

namespace {

Result<app::DemoGateway> startBundledGateway() {
    // Video jobs end at their first query, so a demo task is done seconds after it was sent.
    std::shared_ptr<mockgateway::MockGateway> mock =
        TRY(mockgateway::MockGateway::start({.finishAfterPolls = 1}));
    // The mock was started with just finishAfterPolls changed, so default options hold the same
    // keys it was given.
    const mockgateway::Options defaults;
    // Braced initialisers run left to right, so the addresses are read before the last one moves
    // `mock` away.
    return app::DemoGateway{mock->baseUrl(),      mock->mBaseUrl(), mock->zBaseUrl(),
                            mock->imageHostUrl(), defaults.mKey,    defaults.zKey,
                            std::move(mock)};
}

} // namespace

std::optional<app::RunOptions> readCommandLine(std::string_view program, int argc, char** argv) {
    // Skips argv[0]; argc must be at least 1.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    auto options = app::parseCommandLine(args);
    if (!options) {
        fmt::print(stderr, "{}: {}\n{}", program, options.error().text, app::usage(program));
        return std::nullopt;
    }
    return *options;
}

bool settleProgramFolder(std::string_view program, const app::RunOptions& options) {
    auto folder = config::useProgramFolder(options.folder);
    if (!folder) {
        fmt::print(stderr, "{}: 无法使用程序目录: {}\n", program, folder.error().text);
        return false;
    }
    return true;
}

app::StartOptions startOptionsFor(const app::RunOptions& options) {
    app::StartOptions start;
    if (options.demo)
        start.demoGateway = startBundledGateway;
    return start;
}

} // namespace reelvane::entry
