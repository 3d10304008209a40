/*
 * Splits an in-memory multipart/form-data body into parts without copying the part bytes.
 * parseRequest takes the boundary from the Content-Type and hands it to parseFormData, which walks
 * from one boundary line to the next. The tail of each line says whether another part follows; if
 * so, its headers are read and interpreted, and the search for the next boundary line fixes where
 * its data ends. Any failure returns an error for the whole body, so a caller never gets a partial
 * list. The body must outlive the parts, because their data are views into it.
 */
#include "api/multipart/form_data.h"

#include "api/multipart/header_value.h"

#include <algorithm>
#include <cstring>

namespace reelvane::api::multipart {

namespace {

constexpr std::size_t kMaxBoundary = 70;
constexpr std::string_view kCrlf = "\r\n";

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

bool isBoundaryChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // strchr also matches the terminating NUL of its string, so without the test for 0 a NUL byte
    // would count as a boundary character.
    return c != 0 && std::strchr("'()+_,-./:=? ", c) != nullptr;
}

// Visible ASCII, space, tab and the bytes of UTF-8 sequences; never CR, LF, NUL or DEL.
bool isHeaderValueChar(unsigned char c) {
    // The parameter is unsigned so that UTF-8 bytes from 0x80 up pass the lower bound; as a signed
    // char they would be negative and refused.
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

// Only `text` is folded, and only its ASCII letters; `lower` must already be in lower case.
bool equalsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

std::string_view trimSpace(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

enum class TailKind { Invalid, Next, Close };

struct Tail {
    TailKind kind = TailKind::Invalid;
    std::size_t end = 0; // just past the boundary line
};

// What follows "--boundary" at `pos`: "--" (the closing line, then optional spaces and CRLF or the
// end of the body), or optional spaces and CRLF (a part follows). Anything else means the text
// only looks like a boundary.
Tail matchTail(std::string_view body, std::size_t pos) {
    TailKind kind = TailKind::Next;
    // `pos` may equal the body's size, where substr gives an empty view; a larger `pos` would
    // throw. Callers pass the position just after matched text, so it never exceeds the size.
    if (body.substr(pos, 2) == "--") {
        kind = TailKind::Close;
        pos += 2;
    }
    while (pos < body.size() && isSpace(body[pos]))
        ++pos;
    if (body.substr(pos, 2) == kCrlf)
        return {kind, pos + 2};
    // Only a closing line may end with the body. With boundary "B" and body "--B--", `pos` goes
    // from 3 to 5, the body's size, and the result is Close; "--B" alone stays Invalid because a
    // part would have to follow.
    if (kind == TailKind::Close && pos == body.size())
        return {kind, pos};
    return {};
}

struct Delimiter {
    std::size_t at = 0; // where the CRLF before the boundary starts
    Tail tail;
};

// The next boundary line at or after `from`, with the CRLF that precedes it.
std::optional<Delimiter> findDelimiter(std::string_view body, std::string_view crlfDash,
                                       std::size_t from) {
    for (;;) {
        const auto at = body.find(crlfDash, from);
        if (at == std::string_view::npos)
            return std::nullopt;
        if (auto tail = matchTail(body, at + crlfDash.size()); tail.kind != TailKind::Invalid)
            return Delimiter{at, tail};
        // A rejected candidate is ordinary data: with boundary "B", the text "\r\n--Bx" is skipped
        // here and stays inside the part.
        from = at + 1;
    }
}

// `line` must not be empty, since front() is undefined then; readHeaders returns at the empty line
// before it would call this.
Status checkHeaderLine(std::string_view line) {
    if (isSpace(line.front()))
        return fail("multipart: folded part header");
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return fail("multipart: malformed part header");
    for (char c : line.substr(0, colon))
        if (!isTokenChar(static_cast<unsigned char>(c)))
            return fail("multipart: malformed part header name");
    for (char c : line.substr(colon + 1))
        if (!isHeaderValueChar(static_cast<unsigned char>(c)))
            return fail("multipart: invalid character in part header");
    return {};
}

// Reads the header lines of one part starting at `pos`, up to and including the empty line;
// gives the position of the part's first byte.
Result<std::size_t> readHeaders(std::string_view body, std::size_t pos, std::size_t maxBytes,
                                Part& part) {
    // Comparing the remaining length avoids an overflow in `pos + maxBytes`. With a body of 100
    // bytes, `pos` 40 and a limit of 16, the block ends at 56.
    const std::size_t limit = body.size() - pos > maxBytes ? pos + maxBytes : body.size();
    // The view starts at the body's first byte, not at `pos`, so positions found in it are also
    // valid in `body`.
    const auto block = body.substr(0, limit);
    for (;;) {
        const auto eol = block.find(kCrlf, pos);
        if (eol == std::string_view::npos)
            return fail(limit < body.size() ? "multipart: part header too large"
                                            : "multipart: unterminated part header");
        const auto line = block.substr(pos, eol - pos);
        pos = eol + 2;
        if (line.empty())
            return pos;
        TRY(checkHeaderLine(line));
        const auto colon = line.find(':');
        // The split is at the first colon, so a value may contain further colons.
        part.headers.emplace_back(std::string(line.substr(0, colon)),
                                  std::string(trimSpace(line.substr(colon + 1))));
    }
}

// Turns the raw headers into name, fileName and contentType. They may come in any order,
// Content-Type may be absent, and other headers stay in the list without effect. A repeat of
// either known header is an error, so neither can silently override the first.
Status interpretHeaders(Part& part) {
    bool seenDisposition = false;
    bool seenType = false;
    for (const auto& [name, value] : part.headers) {
        if (equalsLower(name, "content-type")) {
            if (seenType)
                return fail("multipart: repeated Content-Type");
            seenType = true;
            part.contentType = value;
            continue;
        }
        if (!equalsLower(name, "content-disposition"))
            continue;
        if (seenDisposition)
            return fail("multipart: repeated Content-Disposition");
        seenDisposition = true;
        auto disposition = parseHeaderValue(value);
        if (!disposition)
            return fail(disposition.error().wrap("multipart: Content-Disposition"));
        if (disposition->value != "form-data")
            return fail("multipart: Content-Disposition is not form-data");
        auto formName = disposition->param("name");
        if (!formName)
            return fail("multipart: part without a name");
        part.name = std::move(*formName);
        part.fileName = disposition->param("filename");
    }
    if (!seenDisposition)
        return fail("multipart: part without Content-Disposition");
    return {};
}

} // namespace

Result<std::string> boundaryFromContentType(std::string_view contentType) {
    auto type = parseHeaderValue(contentType);
    if (!type)
        return fail(type.error().wrap("multipart: Content-Type"));
    if (type->value != "multipart/form-data")
        return fail("multipart: not multipart/form-data");
    auto boundary = type->param("boundary");
    if (!boundary || boundary->empty())
        return fail("multipart: missing boundary");
    // back() relies on the emptiness check above. A space is in the allowed set, so one at the end
    // needs its own test.
    if (boundary->size() > kMaxBoundary || boundary->back() == ' ' ||
        !std::all_of(boundary->begin(), boundary->end(), isBoundaryChar))
        return fail("multipart: invalid boundary");
    return std::move(*boundary);
}

Result<std::vector<Part>> parseFormData(std::string_view body, std::string_view boundary,
                                        const Limits& limits) {
    if (body.size() > limits.maxBodyBytes)
        return fail("multipart: body too large");
    if (boundary.empty() || boundary.size() > kMaxBoundary)
        return fail("multipart: invalid boundary");
    const std::string crlfDash = "\r\n--" + std::string(boundary);
    // This view leaves out the CRLF, for a boundary line that opens the body with nothing before
    // it. It points into `crlfDash`, which must stay alive and unchanged.
    const std::string_view dash = std::string_view(crlfDash).substr(2);

    Tail tail;
    if (body.starts_with(dash))
        tail = matchTail(body, dash.size());
    // Also reached when the body opens with text that only resembles a boundary; that text is then
    // skipped as preamble.
    if (tail.kind == TailKind::Invalid) {
        auto first = findDelimiter(body, crlfDash, 0);
        if (!first)
            return fail("multipart: no boundary line");
        tail = first->tail;
    }

    std::vector<Part> parts;
    // A body whose first boundary line is already the closing one skips the loop and gives an
    // empty list, not an error.
    while (tail.kind == TailKind::Next) {
        // Tested before the part is read: with a limit of 100, the hundredth part is accepted and
        // the next one fails.
        if (parts.size() >= limits.maxParts)
            return fail("multipart: too many parts");
        Part part;
        auto dataStart = TRY(readHeaders(body, tail.end, limits.maxHeaderBytes, part));
        TRY(interpretHeaders(part));
        // The CRLF of the empty header line is already consumed, so even an empty part needs
        // another CRLF before its boundary; then `next->at` equals `dataStart` and the data is
        // empty.
        auto next = findDelimiter(body, crlfDash, dataStart);
        if (!next)
            return fail("multipart: missing closing boundary");
        part.data = body.substr(dataStart, next->at - dataStart);
        parts.push_back(std::move(part));
        tail = next->tail;
    }
    return parts;
}

Result<std::vector<Part>> parseRequest(std::string_view contentType, std::string_view body,
                                       const Limits& limits) {
    // Rejects an oversized body before the header is parsed; parseFormData repeats the test
    // because it can be called directly.
    if (body.size() > limits.maxBodyBytes)
        return fail("multipart: body too large");
    auto boundary = TRY(boundaryFromContentType(contentType));
    return parseFormData(body, boundary, limits);
}

// The pointer refers to an element of `parts` and is valid only as long as that vector is
// unchanged. Parts with an empty file name are passed over, which is what browsers send for a file
// field left blank.
const Part* findFile(const std::vector<Part>& parts, std::string_view name) {
    for (const auto& p : parts)
        if (p.name == name && p.fileName && !p.fileName->empty())
            return &p;
    return nullptr;
}

} // namespace reelvane::api::multipart
