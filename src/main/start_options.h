#pragma once

#include "app/application.h"
#include "app/command_line.h"

#include <optional>
#include <string_view>

namespace reelvane::entry {

// The run's command line; none after telling on standard error what was wrong with it (the
// caller then ends with exit code 2).
std::optional<app::RunOptions> readCommandLine(std::string_view program, int argc, char** argv);

// The start options of a run: in demo mode the bundled mock gateway is started in-process.
app::StartOptions startOptionsFor(const app::RunOptions& options);

} // namespace reelvane::entry
