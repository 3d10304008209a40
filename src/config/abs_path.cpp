/*
 * Turns the folder settings into absolute paths. ensureAbsolutePaths sends each of them through
 * toAbsPath, which joins a relative one to the program folder and has cleanPath tidy the result.
 * The joining and tidying work on the text alone, so ".." ignores symbolic links.
 */
#include "config/config.h"
#include "config/paths.h"

#include <vector>

namespace reelvane::config {

namespace {

// Lexical clean form: single separators, "." dropped, ".." resolved against the element before it
// (and dropped at the root), no trailing separator; "." for a path that cleans away to nothing.
std::string cleanPath(std::string_view path) {
    const bool rooted = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    size_t pos = 0;
    // The last element moves pos to size + 1, which ends the loop. A trailing separator yields one
    // more part, an empty one that is skipped.
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        auto part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        // "a/../../b" becomes "../b", while "/../b" becomes "/b".
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (rooted)
                continue;
        }
        parts.push_back(part);
    }

    std::string out = rooted ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    if (out.empty())
        return ".";
    return out;
}

} // namespace

std::string toAbsPath(const std::string& base, const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;

    std::string_view rest = path;
    // One such prefix goes here, and cleanPath drops further "." elements: "./data/videos" on
    // "/opt/app" gives "/opt/app/data/videos".
    if (rest.size() > 1 && rest[0] == '.' && (rest[1] == '/' || rest[1] == '\\'))
        rest.remove_prefix(2);

    if (base.empty() && rest.empty())
        return {};
    if (base.empty())
        return cleanPath(rest);
    if (rest.empty())
        return cleanPath(base);
    return cleanPath(base + "/" + std::string(rest));
}

void ensureAbsolutePaths(Config& cfg) {
    const auto base = GetExeDir();
    cfg.VideoDir = toAbsPath(base, cfg.VideoDir);
    cfg.ThumbDir = toAbsPath(base, cfg.ThumbDir);
    cfg.ImageDir = toAbsPath(base, cfg.ImageDir);
}

} // namespace reelvane::config
