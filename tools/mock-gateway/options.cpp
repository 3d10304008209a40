/*
 * Translates between channels and their names, and finds the channel a request target belongs to.
 * Both name lookups read the same table, while targets are matched by path prefix.
 */
#include "mock-gateway/options.h"

namespace reelvane::mockgateway {
namespace {

struct ChannelInfo {
    Channel channel;
    std::string_view name;
};

constexpr ChannelInfo kInfo[] = {{Channel::M, "m"},
                                 {Channel::Z, "z"},
                                 {Channel::Image, "image"},
                                 {Channel::Media, "media"},
                                 {Channel::ImageHost, "imagehost"}};

// "/name" alone or followed by "/".
bool underPrefix(std::string_view path, std::string_view prefix) {
    // The size test comes first, so the index stays within the path. "/media" is not under "/m",
    // because an 'e' follows the prefix.
    return path.starts_with(prefix) && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

} // namespace

std::string_view channelName(Channel channel) {
    for (const auto& info : kInfo)
        if (info.channel == channel)
            return info.name;
    return {};
}

std::optional<Channel> channelFromName(std::string_view name) {
    for (const auto& info : kInfo)
        if (info.name == name)
            return info.channel;
    return std::nullopt;
}

std::optional<Channel> channelOf(std::string_view target) {
    // The query is cut off first, so "/m?x=1" still matches "/m".
    const std::string_view path = target.substr(0, target.find('?'));
    if (underPrefix(path, "/m"))
        return Channel::M;
    // Must come before "/z", which would match these paths too.
    if (underPrefix(path, "/z/v1beta"))
        return Channel::Image;
    if (underPrefix(path, "/z"))
        return Channel::Z;
    if (underPrefix(path, "/media"))
        return Channel::Media;
    if (underPrefix(path, "/imagehost"))
        return Channel::ImageHost;
    return std::nullopt;
}

} // namespace reelvane::mockgateway
