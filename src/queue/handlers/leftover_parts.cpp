/*
 * Sweeps the folder of a download target for part files whose name carries another process id and
 * deletes them, passing over errors.
 */
#include "queue/handlers/leftover_parts.h"

#include <fmt/format.h>

#include <unistd.h>

namespace reelvane::queue::handlers {

namespace fs = std::filesystem;

// Temporary files are named ".<file name>.<pid>-<n>.part".
void removeLeftoverParts(const fs::path& target) {
    const std::string prefix = "." + target.filename().string() + ".";
    // For a.mp4 and pid 42 this is ".a.mp4.42-"; the closing hyphen keeps process 421 from being
    // taken for this one.
    const std::string own = fmt::format("{}{}-", prefix, ::getpid());
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".part") && !name.starts_with(own)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

} // namespace reelvane::queue::handlers
