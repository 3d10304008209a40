/*
 * Cleans up user-typed tags and defines how two of them are compared. normalizeTags() checks and
 * trims each tag, then uses tagKey() to drop repeats while keeping the typed spelling. The first
 * failure ends the whole call, so no partial list is returned.
 */
#include "model/tags.h"

#include "support/utf8.h"

#include <fmt/format.h>

#include <algorithm>

namespace reelvane::model {

namespace {

bool isSpace(char32_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x85 || c == 0xA0 || c == 0x3000 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0xFEFF;
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Drops white space at both ends; gives the code points left.
std::u32string trimmed(std::string_view text) {
    // Needs valid UTF-8, which the caller checks first; decode() moves `pos` on.
    std::u32string cps;
    for (std::size_t pos = 0; pos < text.size();)
        cps.push_back(utf8::decode(text, pos));
    const auto first = std::ranges::find_if_not(cps, isSpace);
    const auto last = std::find_if_not(cps.rbegin(), cps.rend(), isSpace).base();
    // For all-white text `first` is the end and `last` the beginning, so the result is empty.
    return first < last ? std::u32string(first, last) : std::u32string();
}

} // namespace

std::string tagKey(std::string_view tag) {
    std::string out(tag);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

Result<std::vector<std::string>> normalizeTags(const std::vector<std::string>& tags) {
    std::vector<std::string> out;
    std::vector<std::string> keys;
    for (const auto& raw : tags) {
        if (!utf8::isValid(raw))
            return fail("标签不是有效的 UTF-8 文本");
        const std::u32string cps = trimmed(raw);
        if (cps.empty())
            return fail("标签不能为空");
        // Runs after trimming, so a tab at either end is dropped but one inside the tag is
        // refused.
        if (std::ranges::any_of(cps, isControl))
            return fail("标签不能包含控制字符");
        std::string tag;
        for (const char32_t c : cps)
            utf8::append(tag, c);
        // Counts code points, not bytes: 32 Chinese characters fit although they take 96 bytes.
        if (cps.size() > kMaxTagLength)
            return fail(fmt::format("标签过长，最多 {} 个字符: {}", kMaxTagLength, tag));
        std::string key = tagKey(tag);
        if (std::ranges::find(keys, key) != keys.end())
            continue;
        keys.push_back(std::move(key));
        out.push_back(std::move(tag));
    }
    // Checked after repeats are gone, so 12 tags with 3 repeats pass as 9.
    if (out.size() > kMaxTagsPerTask)
        return fail(fmt::format("标签最多 {} 个", kMaxTagsPerTask));
    return out;
}

} // namespace reelvane::model
