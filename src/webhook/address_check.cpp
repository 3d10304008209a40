/*
 * Decides whether a webhook address is acceptable and reduces addresses to a loggable origin.
 * checkAddress tests length, then syntax and scheme, then host and port, and returns the first
 * reason for refusal. originOf parses for itself, so it can also describe an address that
 * checkAddress refused.
 */
#include "webhook/address_check.h"

#include <boost/url/parse.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace reelvane::webhook {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The parameter is unsigned char because tolower is undefined for negative values, which plain
    // char may give for non-ASCII bytes.
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool isLoopbackHost(const boost::urls::url_view& u) {
    switch (u.host_type()) {
    case boost::urls::host_type::ipv4:
        return u.host_ipv4_address().is_loopback() || u.host_ipv4_address().to_uint() == 0;
    case boost::urls::host_type::ipv6: {
        const auto v6 = u.host_ipv6_address();
        if (v6.is_loopback() || v6.is_unspecified())
            return true;
        if (!v6.is_v4_mapped())
            return false;
        const auto b = v6.to_bytes();
        return b[12] == 127 || (b[12] == 0 && b[13] == 0 && b[14] == 0 && b[15] == 0);
    }
    case boost::urls::host_type::name: {
        // "LOCALHOST." names the same host as "localhost", so case and trailing dots are removed
        // before comparing.
        std::string host = lower(u.encoded_host());
        while (host.ends_with('.'))
            host.pop_back();
        return host == "localhost" || host.ends_with(".localhost");
    }
    default:
        return false;
    }
}

} // namespace

Status checkAddress(std::string_view url, const std::vector<int>& ownPorts) {
    if (url.size() > kMaxAddressLength)
        return fail(fmt::format("地址过长：最多 {} 个字符", kMaxAddressLength));
    const auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed)
        return fail("地址无效：只支持 http:// 或 https:// 开头的地址");
    const std::string scheme = lower(parsed->scheme());
    if ((scheme != "http" && scheme != "https") || parsed->encoded_host().empty())
        return fail("地址无效：只支持 http:// 或 https:// 开头的地址");
    const int port = parsed->has_port() ? int(parsed->port_number()) : scheme == "https" ? 443 : 80;
    // Both conditions must hold: another service on this machine, at a different port, remains a
    // valid target.
    if (isLoopbackHost(*parsed) && std::ranges::find(ownPorts, port) != ownPorts.end())
        return fail("地址指向本程序自身，不能作为 Webhook 目标");
    return {};
}

std::string originOf(std::string_view url) {
    const auto parsed = boost::urls::parse_absolute_uri(url);
    if (!parsed)
        return "(无效地址)";
    // Any user name and password in the address are left out too, as this part holds only host and
    // port.
    return std::string(parsed->scheme()) + "://" + std::string(parsed->encoded_host_and_port());
}

} // namespace reelvane::webhook
