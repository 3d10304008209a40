#pragma once

#include <filesystem>
#include <string>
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

// Whether `file` is a regular file (not a link) directly or deeper inside one of `folders`
// (resolved ones).
bool isInsideFolders(const std::filesystem::path& file, const std::vector<Folder>& folders);

} // namespace reelvane::library
