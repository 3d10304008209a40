/*
 * Hands an address to the desktop's default handler once its scheme and characters are checked.
 */
#include "platform/open_uri.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>

namespace reelvane::platform {

bool isWebAddress(const std::string& uri) {
    std::string lower = uri.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const bool web = lower.starts_with("http://") || lower.starts_with("https://");
    // The length 3 keeps the leading NUL in the set; without it the set would be empty and match
    // nothing.
    return web && uri.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
}

Status openWebAddress(const std::string& uri) {
    if (!isWebAddress(uri))
        return fail("只能打开 http 或 https 地址");
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err)) {
        Error e(err && err->message ? err->message : "无法打开网址");
        if (err)
            g_error_free(err);
        return fail(std::move(e));
    }
    return {};
}

} // namespace reelvane::platform
