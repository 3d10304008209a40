/*
 * Parses a header value made of a main token and parameters separated by semicolons. A cursor
 * moves over the text from left to right and never goes back; parseHeaderValue asks it for one
 * piece at a time and returns an error at the first piece that does not fit. The main value and
 * parameter names are lower-cased, while parameter values keep their case.
 */
#include "api/multipart/header_value.h"

#include <cstring>

namespace reelvane::api::multipart {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string toLower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = lower(c);
    return out;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Views the caller's text without copying it. peek() has no bounds test of its own, so done() must
// be checked first.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool done() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void skipSpace() {
        while (!done() && isSpace(peek()))
            ++pos_;
    }
    // Moves on only when the character matches, so a failed call leaves the position for another
    // attempt or an error.
    bool eat(char c) {
        if (done() || peek() != c)
            return false;
        ++pos_;
        return true;
    }
    // The longest run of token characters (and '/' when `slash`); empty when there is none.
    std::string_view token(bool slash = false) {
        const auto start = pos_;
        while (!done() &&
               (isTokenChar(static_cast<unsigned char>(peek())) || (slash && peek() == '/')))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }
    std::optional<std::string> quoted() {
        if (!eat('"'))
            return std::nullopt;
        std::string out;
        while (!done()) {
            const char c = text_[pos_++];
            if (c == '"')
                return out;
            // A backslash escapes only a quote or another backslash. Before other characters it is
            // kept, so the file name "C:\dir\a.txt" comes through whole, while "a\"b" gives a"b.
            if (c == '\\' && !done() && (peek() == '"' || peek() == '\\')) {
                out += text_[pos_++];
                continue;
            }
            out += c;
        }
        return std::nullopt; // unterminated
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

bool isTokenChar(unsigned char c) {
    if (c >= '0' && c <= '9')
        return true;
    // Setting bit 0x20 turns upper case into lower: 'A' (0x41) becomes 'a' (0x61). Bytes from 0x80
    // up stay above 'z' and fail.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        return true;
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// The comparison is exact and parsed names are lower case, so ask for them in lower case.
std::optional<std::string> HeaderValue::param(std::string_view name) const {
    for (const auto& [k, v] : params)
        if (k == name)
            return v;
    return std::nullopt;
}

Result<HeaderValue> parseHeaderValue(std::string_view text) {
    Cursor in(text);
    HeaderValue out;
    in.skipSpace();
    // The slash is allowed only here, for media types such as "multipart/form-data"; in an
    // unquoted parameter value it ends the token and leads to an error.
    const auto value = in.token(true);
    if (value.empty())
        return fail("header value: missing value");
    out.value = toLower(value);
    in.skipSpace();
    while (!in.done()) {
        if (!in.eat(';'))
            return fail("header value: expected ';'");
        in.skipSpace();
        if (in.done())
            break; // a trailing ';' adds nothing
        const auto name = in.token();
        if (name.empty())
            return fail("header value: missing parameter name");
        // No space is skipped around '=', so "name =x" and "name= x" are both errors.
        if (!in.eat('='))
            return fail("header value: parameter without value");
        std::string paramValue;
        if (!in.done() && in.peek() == '"') {
            auto q = in.quoted();
            if (!q)
                return fail("header value: unterminated quoted string");
            paramValue = std::move(*q);
        } else {
            const auto tok = in.token();
            // An unquoted value needs at least one character, whereas a quoted one may be empty.
            if (tok.empty())
                return fail("header value: empty parameter value");
            paramValue = std::string(tok);
        }
        auto key = toLower(name);
        // The lookup uses the lower-cased name, so "Name=a; name=b" counts as a duplicate.
        if (out.param(key))
            return fail("header value: duplicate parameter " + key);
        out.params.emplace_back(std::move(key), std::move(paramValue));
        in.skipSpace();
    }
    return out;
}

} // namespace reelvane::api::multipart
