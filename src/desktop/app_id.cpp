#include "desktop/app_id.h"

#include <glib.h>

#include <filesystem>

namespace reelvane::desktop {

std::string applicationId(const std::string& programFolder) {
    std::error_code ec;
    auto canonical = std::filesystem::canonical(programFolder, ec);
    const std::string folder = ec ? programFolder : canonical.string();
    gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1);
    // An id element may not start with a digit: the hash goes after a letter.
    std::string id = std::string("app.reelvane.Desktop.f") + std::string(sum, 24);
    g_free(sum);
    return id;
}

} // namespace reelvane::desktop
