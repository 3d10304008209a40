/*
 * Masks the key first and repairs the encoding second, working on its own copy of the text.
 */
#include "provider/result_text.h"

#include "provider/gateway_url.h"
#include "support/utf8.h"

namespace reelvane::provider {

namespace {

// `needle` must not be empty, or the search would match forever while the text grows. Resuming
// behind the mask keeps a needle such as "*" from matching the mask itself.
void maskAll(std::string& text, std::string_view needle) {
    constexpr std::string_view kMask = "***";
    for (auto pos = text.find(needle); pos != std::string::npos;
         pos = text.find(needle, pos + kMask.size()))
        text.replace(pos, needle.size(), kMask);
}

std::string validUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The loop has no step of its own: `decode` moves `pos` on.
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = utf8::decode(text, pos);
        utf8::append(out, c == utf8::kInvalid ? U'\uFFFD' : c);
    }
    return out;
}

} // namespace

std::string cleanResultText(std::string text, std::string_view secret) {
    if (!secret.empty()) {
        maskAll(text, secret);
        if (auto escaped = escapeComponent(secret); escaped != secret)
            maskAll(text, escaped);
    }
    if (!utf8::isValid(text))
        text = validUtf8(text);
    return text;
}

} // namespace reelvane::provider
