#pragma once

#include <filesystem>

namespace reelvane::queue::handlers {

// Removes the temporary files that transfers into `target` by an earlier process left beside it
// (a run ended by a crash or a kill), so that a download started again leaves nothing stray.
// Transfers of this process are left alone.
void removeLeftoverParts(const std::filesystem::path& target);

} // namespace reelvane::queue::handlers
