#pragma once

#include "library/folders.h"
#include "support/error.h"
#include "support/time_text.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::library {

struct CleanupRequest {
    // Remove the files of tasks completed more than this many days ago.
    std::optional<int> olderThanDays;
    // Then remove the oldest until the key's downloaded files take at most this much.
    std::optional<std::int64_t> keepBytes;
    bool dryRun = true;
};

struct CleanupResult {
    bool dryRun = true;
    // Tasks whose files were (or would be) removed, and their bytes.
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    // The first kMaxListedIds of them, oldest first.
    std::vector<std::string> taskIds;
    // What the key's downloaded files take afterwards, and how much of it is starred.
    std::int64_t remainingBytes = 0;
    std::int64_t starredBytes = 0;
    // Tasks passed over because a file of theirs lies outside the program's folders.
    std::int64_t skipped = 0;
    // Files that could not be removed (their tasks are marked removed all the same).
    std::int64_t failed = 0;

    static constexpr std::size_t kMaxListedIds = 1000;
};

// Removes the downloaded files (video or image, its sidecar, the thumbnail) of the key's tasks by
// age and/or down to a size, oldest first. Never a starred task's file, never a file outside
// `folders`, never one whose download is not completed (a running download writes elsewhere and
// marks its task "downloading"). Each task is marked "removed" before its files go, so a task
// starred or downloaded again meanwhile keeps them. A dry run only counts.
Result<CleanupResult> cleanUp(repository::TaskRepository& repo, const std::vector<Folder>& folders,
                              std::string_view apiKey, const CleanupRequest& request,
                              const Timestamp& now);

boost::json::object toJson(const CleanupResult& r);

} // namespace reelvane::library
