#pragma once

#include <string>

namespace reelvane::app {

// The one way out for a start that cannot go on: logs the message at Error level, shows it, closes
// the log and ends the process with exit code 1 at once, without stopping anything else.
[[noreturn]] void fatalError(const std::string& title, const std::string& message);

} // namespace reelvane::app
