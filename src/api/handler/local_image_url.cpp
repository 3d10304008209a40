/*
 * Cuts a local image address down to a bare file name from the front: an optional loopback origin
 * goes first, then the images prefix, and the rest must pass the file name check, all on views
 * into the caller's text until the accepted name is copied.
 */
#include "api/handler/local_image_url.h"

#include <algorithm>
#include <array>

namespace reelvane::api::handler {

namespace {

constexpr std::string_view kImagesPrefix = "/images/";

// Removes "http://127.0.0.1:<port>" or "http://localhost:<port>" from the front; false when the
// address starts with a scheme but not with one of these.
bool stripLocalOrigin(std::string_view& url) {
    constexpr std::array<std::string_view, 2> kHosts = {"http://127.0.0.1:", "http://localhost:"};
    for (const auto host : kHosts) {
        if (!url.starts_with(host))
            continue;
        std::string_view rest = url.substr(host.size());
        const auto digits = rest.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string_view::npos || digits > 5)
            return false;
        url = rest.substr(digits);
        return true;
    }
    return url.starts_with('/');
}

bool isBareFileName(std::string_view name) {
    return !name.empty() && name != "." && name.find("..") == std::string_view::npos &&
           std::ranges::none_of(name, [](char c) { return c == '/' || c == '\\' || c == '\0'; });
}

} // namespace

Result<std::string> localImageName(std::string_view localUrl) {
    std::string_view path = localUrl;
    if (!stripLocalOrigin(path) || !path.starts_with(kImagesPrefix))
        return fail("localUrl 必须是本地图片地址 /images/<文件名>");
    const std::string_view name = path.substr(kImagesPrefix.size());
    if (!isBareFileName(name))
        return fail("图片文件名无效: 只能是图片文件夹中的文件名");
    return std::string(name);
}

} // namespace reelvane::api::handler
