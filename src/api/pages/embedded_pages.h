#pragma once

#include <span>
#include <string_view>

namespace reelvane::api::pages {

// One file of the built pages, carried inside the executable. The compressed forms are empty when
// they would not be smaller than the file.
struct EmbeddedFile {
    std::string_view path; // relative to the site root, "/"-separated: "index.html", "assets/x.js"
    std::string_view plain;
    std::string_view gzip;
    std::string_view brotli;
    std::string_view hash; // of the plain content, computed when the pages were built
};

// The pages built into this executable (generated at build time), sorted by path.
std::span<const EmbeddedFile> embeddedFiles();

} // namespace reelvane::api::pages
