/*
 * Decides whether files lie inside the program's folders by comparing paths component by component
 * once links are resolved. resolveFolders first reduces the list to folders that do not contain
 * one another, and FolderGuard tests against that list, remembering the verdict on a parent folder
 * for its own lifetime.
 */
#include "library/folders.h"

#include <algorithm>
#include <sys/stat.h>

namespace reelvane::library {

namespace fs = std::filesystem;

namespace {

// True when every component of `outer` was matched before a difference came up: /a/b holds /a/b/c
// and itself, but not /a/bc.
bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return o == outer.end();
}

} // namespace

std::vector<Folder> resolveFolders(const std::vector<Folder>& folders) {
    std::vector<Folder> resolved;
    for (const auto& f : folders) {
        std::error_code ec;
        fs::path p = fs::weakly_canonical(f.path, ec);
        if (ec)
            p = f.path.lexically_normal();
        resolved.push_back({f.name, p});
    }
    std::vector<Folder> out;
    for (const auto& f : resolved) {
        const bool covered = std::ranges::any_of(resolved, [&](const Folder& other) {
            // Equal paths lie within each other, so the position in the list breaks the tie and
            // the first one stays; without that both would be dropped.
            return &other != &f && isWithin(f.path, other.path) &&
                   (f.path != other.path || &other < &f);
        });
        if (!covered)
            out.push_back(f);
    }
    return out;
}

FolderGuard::Found FolderGuard::find(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (!parentInside(file.parent_path()))
        return {Place::Outside, 0};
    return {Place::Inside, std::int64_t(st.st_size)};
}

bool FolderGuard::parentInside(const fs::path& parent) {
    // The false entered here stands if the parent cannot be resolved, so a failure counts as
    // outside.
    const auto [it, fresh] = parents_.try_emplace(parent.string(), false);
    if (!fresh)
        return it->second;
    std::error_code ec;
    const fs::path real = fs::canonical(parent, ec);
    it->second = !ec && std::ranges::any_of(folders_, [&](const Folder& f) {
        return isWithin(real, f.path);
    });
    return it->second;
}

} // namespace reelvane::library
