#pragma once

#include "cli/api_client.h"
#include "cli/arguments.h"
#include "cli/exit_codes.h"

#include <string>

namespace reelvane::cli {

// What every command gets: the program to talk to, the command's own words and the output form.
struct Context {
    const ApiClient& api;
    Arguments& args;
    bool json = false;
};

// Runs the command named `name`; gives its exit code after printing its output (or fails with
// the one line to print).
Outcome<ExitCode> runCommand(const std::string& name, Context& context);

// The usage text.
std::string usageText();

} // namespace reelvane::cli
