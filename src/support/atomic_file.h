#pragma once

#include "support/error.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace reelvane {

// Writes `content` to a temporary file beside `path` ("<name>.tmp-XXXXXX") with `mode`, flushes it
// to disk and renames it over `path`: a crash leaves either the old file or the new one, never a
// part of it.
Status replaceFile(const std::string& path, std::string_view content, mode_t mode);

// Removes the temporary files that replaceFile of `path` left behind when the process was killed
// during a write; they may hold secrets. Only call it when no such write can be running. Gives
// how many were removed.
int removeStaleTemporaries(const std::string& path);

} // namespace reelvane
