#include "queue/handlers/file_naming.h"

#include "support/utf8.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <memory>

namespace reelvane::queue::handlers {

namespace {

// Every character outside the kept set. "sc=" limits the class to the Han script itself (plain
// \p{Han} would also keep shared punctuation such as "。"), and the whitespace is spelled out
// because \s would also keep other Unicode spaces.
constexpr char kRemovePattern[] = "[^\\p{sc=Han}a-zA-Z0-9\\t\\n\\f\\r ]";

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

const pcre2_code* removePattern() {
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kRemovePattern),
                                      PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error, &offset, nullptr);
        if (c)
            pcre2_jit_compile(c, PCRE2_JIT_COMPLETE);
        return std::unique_ptr<pcre2_code, CodeDeleter>(c);
    }();
    return code.get();
}

// Malformed bytes become U+FFFD, which the pattern then removes like any other symbol.
std::string validUtf8(std::string_view text) {
    if (utf8::isValid(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t cp = utf8::decode(text, pos);
        utf8::append(out, cp == utf8::kInvalid ? char32_t(0xFFFD) : cp);
    }
    return out;
}

std::string removeUnwanted(const std::string& text) {
    const pcre2_code* code = removePattern();
    if (!code || text.empty())
        return text;
    // Room for the terminating zero that pcre2_substitute always writes.
    std::string out(text.size() + 1, '\0');
    PCRE2_SIZE outLen = out.size();
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const int rc =
        pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                         PCRE2_SUBSTITUTE_GLOBAL, md, nullptr, reinterpret_cast<PCRE2_SPTR>(""), 0,
                         reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLen);
    pcre2_match_data_free(md);
    // Removing characters never makes the text longer, so the buffer always suffices.
    if (rc < 0)
        return std::string();
    out.resize(outLen);
    return out;
}

bool isTrimmedSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v';
}

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Characters that cannot stand in a file name on any common system, path separators included.
bool isUnsafeInFileName(unsigned char c) {
    return c < 0x20 || c == '/' || c == '\\' || c == '<' || c == '>' || c == ':' || c == '"' ||
           c == '|' || c == '?' || c == '*';
}

} // namespace

std::string sanitize(std::string_view text, std::size_t maxLength) {
    std::string s = removeUnwanted(validUtf8(text));
    std::replace(s.begin(), s.end(), ' ', '_');
    const auto first = std::find_if_not(s.begin(), s.end(), isTrimmedSpace);
    const auto last = std::find_if_not(s.rbegin(), s.rend(), isTrimmedSpace).base();
    s = first < last ? std::string(first, last) : std::string();

    std::size_t pos = 0;
    for (std::size_t n = 0; n < maxLength && pos < s.size(); ++n)
        utf8::decode(s, pos);
    s.resize(pos);
    return s;
}

std::string getExtension(std::string_view url, std::initializer_list<std::string_view> allowed,
                         std::string_view fallback) {
    for (std::size_t dot = url.find('.'); dot != std::string_view::npos;
         dot = url.find('.', dot + 1)) {
        std::size_t end = dot + 1;
        while (end < url.size() && isWordChar(url[end]))
            ++end;
        if (end == dot + 1 || (end != url.size() && url[end] != '?'))
            continue;
        std::string candidate(url.substr(dot, end - dot));
        std::transform(candidate.begin(), candidate.end(), candidate.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (std::find(allowed.begin(), allowed.end(), candidate) != allowed.end())
            return candidate;
        return std::string(fallback);
    }
    return std::string(fallback);
}

std::string generateFileName(const model::Task& task) {
    std::string prefix;
    if (task.ExternalTaskID && !task.ExternalTaskID->empty()) {
        prefix = *task.ExternalTaskID;
        std::replace_if(
            prefix.begin(), prefix.end(), [](char c) { return isUnsafeInFileName(c); }, '_');
    } else {
        prefix = task.ID.substr(0, 8);
    }
    const std::string prompt = sanitize(task.Prompt, 20);
    return prompt.empty() ? prefix : prefix + "_" + prompt;
}

} // namespace reelvane::queue::handlers
