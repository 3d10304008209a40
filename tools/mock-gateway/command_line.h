#pragma once

#include "mock-gateway/options.h"
#include "support/error.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reelvane::mockgateway {

struct CommandLine {
    Options options;
    std::vector<std::pair<Channel, Failures>> failures;
    bool quiet = false; // no request log
    bool help = false;
};

// The arguments after the program name.
Result<CommandLine> parseCommandLine(std::span<const std::string_view> args);

std::string usage();

// What to put into config.yaml to point the program at a mock serving at `baseUrl`.
std::string configSnippet(std::string_view baseUrl, const Options& options);

} // namespace reelvane::mockgateway
