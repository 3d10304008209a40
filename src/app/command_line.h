#pragma once

#include "support/error.h"

#include <span>
#include <string>
#include <string_view>

namespace reelvane::app {

// What the command line asks of this run.
struct RunOptions {
    // Runs against the bundled stand-in gateway instead of the configured ones.
    bool demo = false;
    // The program folder chosen with --folder; empty for the usual one.
    std::string folder;
};

// The arguments after the program's name. An unknown one is an error naming it.
Result<RunOptions> parseCommandLine(std::span<const std::string_view> args);

// The usage line for `program`.
std::string usage(std::string_view program);

} // namespace reelvane::app
