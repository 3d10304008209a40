/*
 * Builds the URL and JSON body of an image request. buildRequestBody puts the prompt first among
 * the parts, adds the inline images that parseDataURL splits into type and data, and finishes with
 * the image settings. requestURL works separately and relies on the gateway URL helpers for
 * joining and encoding.
 */
#include "provider/geminiimg/request.h"

#include "provider/gateway_url.h"

#include <boost/json/array.hpp>

namespace reelvane::provider::geminiimg {

DataURL parseDataURL(std::string_view text) {
    constexpr std::string_view kScheme = "data:";
    if (!text.starts_with(kScheme))
        return {};
    const auto rest = text.substr(kScheme.size());
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos)
        return {};
    // For "data:image/png;base64,AAAA" the head is "image/png;base64", cut at ";" to "image/png",
    // and the data is "AAAA". Without a ";" the whole head is the type.
    const auto head = rest.substr(0, comma);
    return {std::string(head.substr(0, head.find(';'))), std::string(rest.substr(comma + 1))};
}

std::string normalizeImageSize(std::string_view size) {
    std::string upper(size);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper == "2K" || upper == "4K")
        return upper;
    return "1K";
}

std::string requestURL(std::string_view baseURL, std::string_view model, std::string_view key) {
    // Encoding keeps a "/" or "?" in the model from changing the path: "a/b" becomes "a%2Fb".
    return joinBase(baseURL, "/v1beta/models/" + escapeComponent(model) +
                                 ":generateContent?key=" + escapeComponent(key));
}

boost::json::object buildRequestBody(const SubmitParams& params) {
    boost::json::array parts;
    boost::json::object prompt;
    prompt["text"] = params.Prompt;
    parts.emplace_back(std::move(prompt));
    for (const auto& url : params.ImageURLs) {
        // A reference of another kind, such as a web address, is skipped without an error, so the
        // request can go out with the prompt alone.
        if (!url.starts_with("data:image/"))
            continue;
        auto image = parseDataURL(url);
        boost::json::object inlineData;
        inlineData["data"] = image.data;
        inlineData["mime_type"] = image.mediaType;
        boost::json::object part;
        part["inline_data"] = std::move(inlineData);
        parts.emplace_back(std::move(part));
    }

    boost::json::object content;
    content["parts"] = std::move(parts);
    content["role"] = "user";

    boost::json::object imageConfig;
    // The ratio is passed on unchanged, even when empty, while the size is reduced to "1K", "2K"
    // or "4K".
    imageConfig["aspectRatio"] = params.AspectRatio;
    imageConfig["imageSize"] = normalizeImageSize(params.ImageSize);
    boost::json::object generationConfig;
    generationConfig["imageConfig"] = std::move(imageConfig);
    generationConfig["responseModalities"] = boost::json::array{"TEXT", "IMAGE"};

    boost::json::object body;
    boost::json::array contents;
    contents.emplace_back(std::move(content));
    body["contents"] = std::move(contents);
    body["generationConfig"] = std::move(generationConfig);
    return body;
}

} // namespace reelvane::provider::geminiimg
