#pragma once

#include "library/folders.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <vector>

namespace reelvane::library {

struct FolderUsage {
    Folder folder;
    std::int64_t bytes = 0;
    std::int64_t files = 0;
};

// The space the program's folders take and what is left on the disk of the first of them.
struct StorageReport {
    std::vector<FolderUsage> folders;
    std::int64_t usedBytes = 0;
    std::int64_t freeBytes = 0; // for an unprivileged writer
    std::int64_t diskBytes = 0;
};

// Walks the folders (resolved, so none is counted twice); links are counted as links, not
// followed. A folder that cannot be read counts what could be.
StorageReport measureStorage(const std::vector<Folder>& folders);

boost::json::object toJson(const StorageReport& r);

} // namespace reelvane::library
