/*
 * Joins a base address with a path and percent-encodes outside text for it.
 */
#include "provider/gateway_url.h"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

namespace reelvane::provider {

std::string joinBase(std::string_view base, std::string_view path) {
    // A loop, so "base//" plus "/v1" also gives "base/v1".
    while (!base.empty() && base.back() == '/')
        base.remove_suffix(1);
    std::string url(base);
    url += path;
    return url;
}

std::string escapeComponent(std::string_view text) {
    return boost::urls::encode(text, boost::urls::unreserved_chars);
}

} // namespace reelvane::provider
