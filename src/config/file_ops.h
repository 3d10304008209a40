#pragma once

#include "support/error.h"

#include <expected>
#include <string>
#include <sys/types.h>

// Small POSIX file operations behind the settings file and the data folders.
namespace reelvane::config {

// Creates `dir` and its missing parents with `mode` (less the umask). An existing folder is no
// failure; an existing file in its place is.
Status mkdirAll(const std::string& dir, mode_t mode);

struct ReadFailure {
    int errnum = 0; // lets the caller tell a missing file from the other failures
    Error error;
};

std::expected<std::string, ReadFailure> readWholeFile(const std::string& path);

} // namespace reelvane::config
