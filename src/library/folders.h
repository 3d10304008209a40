#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace reelvane::library {

// One of the folders the program keeps its files in.
struct Folder {
    std::string name; // "videos", "thumbnails", "images", "partial"
    std::filesystem::path path;
};

// The folders as they resolve now (links and ".." followed); a folder named twice, or inside
// another, is kept once. Missing folders are kept as written.
std::vector<Folder> resolveFolders(const std::vector<Folder>& folders);

// Where files stand against the program's folders. Resolves each parent folder once, so a walk over
// many files in a few folders stays cheap. Not for use from several threads.
class FolderGuard {
public:
    enum class Place { Missing, Inside, Outside };
    struct Found {
        Place place = Place::Missing;
        std::int64_t bytes = 0;
    };

    explicit FolderGuard(const std::vector<Folder>& folders) : folders_(resolveFolders(folders)) {}

    // Missing: no such file, or it is no regular file (a link, a folder) and so nothing to remove.
    // Inside: a regular file directly or deeper inside one of the folders, with its size.
    Found find(const std::filesystem::path& file);

private:
    bool parentInside(const std::filesystem::path& parent);

    std::vector<Folder> folders_;
    std::unordered_map<std::string, bool> parents_;
};

} // namespace reelvane::library
