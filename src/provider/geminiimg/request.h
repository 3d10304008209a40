#pragma once

#include "provider/provider.h"

#include <boost/json/object.hpp>

#include <string>
#include <string_view>

// The generateContent request the Z-channel gateway takes for images.
namespace reelvane::provider::geminiimg {

struct DataURL {
    std::string mediaType;
    std::string data; // still base64 text
};

// "data:<type>[;...],<data>"; both empty for anything else (also without the ",").
DataURL parseDataURL(std::string_view text);

// "2K" or "4K" in any case as upper case; anything else "1K".
std::string normalizeImageSize(std::string_view size);

// base + "/v1beta/models/<model>:generateContent?key=<key>", model and key percent-encoded.
std::string requestURL(std::string_view baseURL, std::string_view model, std::string_view key);

// The request body, keys in alphabetical order. Only "data:image/" references are sent, inline.
boost::json::object buildRequestBody(const SubmitParams& params);

} // namespace reelvane::provider::geminiimg
