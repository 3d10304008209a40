/*
 * Adds up the file sizes below each resolved folder and asks the file system for the free and
 * total space. Errors never stop the report: what could not be read is missing from the sums or
 * stays 0.
 */
#include "library/storage.h"

#include <boost/json.hpp>

#include <sys/stat.h>

namespace reelvane::library {

namespace fs = std::filesystem;

StorageReport measureStorage(const std::vector<Folder>& folders) {
    StorageReport r;
    for (const auto& f : resolveFolders(folders)) {
        FolderUsage u{f};
        std::error_code ec;
        // Passing `ec` to the constructor and to increment keeps them from throwing on file system
        // errors; an error ends the walk of this folder, and what was counted so far is kept.
        for (fs::recursive_directory_iterator
                 it(f.path, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            struct stat st {};
            // An entry that vanished since it was listed is passed over, and folders themselves
            // add neither bytes nor a file.
            if (::lstat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
            // This is the file's length, not the blocks it occupies, so a sparse file counts in
            // full.
            u.bytes += st.st_size;
            ++u.files;
        }
        r.usedBytes += u.bytes;
        r.folders.push_back(std::move(u));
    }
    if (!r.folders.empty()) {
        std::error_code ec;
        const auto space = fs::space(r.folders.front().folder.path, ec);
        if (!ec) {
            r.freeBytes = std::int64_t(space.available);
            r.diskBytes = std::int64_t(space.capacity);
        }
    }
    return r;
}

boost::json::object toJson(const StorageReport& r) {
    boost::json::array folders;
    for (const auto& u : r.folders)
        folders.emplace_back(boost::json::object{{"name", u.folder.name},
                                                 {"path", u.folder.path.string()},
                                                 {"bytes", u.bytes},
                                                 {"files", u.files}});
    return {{"folders", std::move(folders)},
            {"usedBytes", r.usedBytes},
            {"freeBytes", r.freeBytes},
            {"diskBytes", r.diskBytes}};
}

} // namespace reelvane::library
