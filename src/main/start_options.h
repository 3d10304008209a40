#pragma once

#include "app/application.h"
#include "app/command_line.h"

#include <optional>
#include <string_view>

namespace reelvane::entry {

// The run's command line; none after telling on standard error what was wrong with it (the
// caller then ends with exit code 2).
std::optional<app::RunOptions> readCommandLine(std::string_view program, int argc, char** argv);

// Settles the program folder of the run (--folder, the executable's folder or the per-user one)
// before anything looks at it; false after telling on standard error why it cannot be used.
bool settleProgramFolder(std::string_view program, const app::RunOptions& options);

// The start options of a run: in demo mode the bundled mock gateway is started in-process.
app::StartOptions startOptionsFor(const app::RunOptions& options);

} // namespace reelvane::entry
