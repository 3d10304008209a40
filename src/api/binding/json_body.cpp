/*
 * Parses a request body in two passes, so that size limits are enforced before memory is spent on
 * values. The first pass runs a Boost.JSON parser over a handler that only counts, which also
 * proves the syntax and finds trailing text. The caller's check and the value limit then judge the
 * counts, and only after that does a second parser build the document. Both passes must use the
 * same parse options.
 */
#include "api/binding/json_body.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/stream_parser.hpp>
#include <fmt/format.h>

namespace reelvane::api::binding {

namespace json = boost::json;

namespace {

bool isJsonBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Returns s.size() when nothing but blanks is left, which callers use as the test for "no more
// text".
std::size_t skipBlanks(std::string_view s, std::size_t pos) {
    while (pos < s.size() && isJsonBlank(s[pos]))
        ++pos;
    return pos;
}

// Counts what the parser meets and keeps nothing, so the first pass costs no memory.
struct ShapeCounter {
    // basic_parser takes its size limits from these handler constants. The largest size_t switches
    // them off, leaving nesting depth and the value count as the limits.
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    JsonShape shape;
    std::size_t depth = 0;

    // Containers are counted when they open and keys are not counted: [1,{"a":2}] gives 4.
    // Returning true tells the parser to go on.
    bool value() {
        ++shape.values;
        return true;
    }

    bool on_document_begin(boost::system::error_code&) { return true; }
    bool on_document_end(boost::system::error_code&) { return true; }
    bool on_object_begin(boost::system::error_code&) {
        ++depth;
        return value();
    }
    bool on_object_end(std::size_t, boost::system::error_code&) {
        --depth;
        return true;
    }
    bool on_array_begin(boost::system::error_code&) {
        ++depth;
        return value();
    }
    bool on_array_end(std::size_t n, boost::system::error_code&) {
        // Only the outermost array brings the depth back to 0. In [[1,2],3] the inner end leaves
        // depth 1 and the outer one records 2; in {"a":[1,2]} the array ends at depth 1, so
        // topItems stays 0.
        if (--depth == 0)
            shape.topItems = n;
        return true;
    }
    bool on_key_part(json::string_view, std::size_t, boost::system::error_code&) { return true; }
    bool on_key(json::string_view, std::size_t, boost::system::error_code&) { return true; }
    // Long text may arrive in pieces; counting only the final on_string or number call keeps it
    // one value.
    bool on_string_part(json::string_view, std::size_t, boost::system::error_code&) { return true; }
    bool on_string(json::string_view, std::size_t, boost::system::error_code&) { return value(); }
    bool on_number_part(json::string_view, boost::system::error_code&) { return true; }
    bool on_int64(std::int64_t, json::string_view, boost::system::error_code&) { return value(); }
    bool on_uint64(std::uint64_t, json::string_view, boost::system::error_code&) { return value(); }
    bool on_double(double, json::string_view, boost::system::error_code&) { return value(); }
    bool on_bool(bool, boost::system::error_code&) { return value(); }
    bool on_null(boost::system::error_code&) { return value(); }
    bool on_comment_part(json::string_view, boost::system::error_code&) { return true; }
    bool on_comment(json::string_view, boost::system::error_code&) { return true; }
};

json::parse_options parseOptions() {
    json::parse_options opt;
    opt.max_depth = kMaxJsonDepth;
    return opt;
}

// Checks the syntax of the whole body exactly as the building pass reads it.
Result<JsonShape> scan(std::string_view body) {
    json::basic_parser<ShapeCounter> parser(parseOptions());
    boost::system::error_code ec;
    // Passing true says more text may follow, so a bare number such as 12 is not yet finished
    // after this call.
    const std::size_t used = parser.write_some(true, body.data(), body.size(), ec);
    if (ec)
        return fail(fmt::format("invalid JSON at byte {}: {}", used, ec.message()));
    // For "{} x" this reports byte 3, the first character that is not blank after the value.
    if (const std::size_t rest = skipBlanks(body, used); rest < body.size())
        return fail(fmt::format("invalid JSON at byte {}: unexpected data after the value", rest));
    // Announces the end of the text: a bare number is completed here, and an unclosed body such as
    // "[1" fails.
    parser.write_some(false, nullptr, 0, ec);
    if (ec)
        return fail("invalid JSON: unexpected end of input");
    return parser.handler().shape;
}

} // namespace

Result<json::value> parseJsonBody(std::string_view body,
                                  const std::function<Status(const JsonShape&)>& check,
                                  std::size_t maxValues) {
    if (skipBlanks(body, 0) == body.size())
        return fail("EOF");

    auto shape = scan(body);
    if (!shape)
        return fail(shape.error());
    // The caller's check runs before the general value limit, so an overlong list gets the
    // caller's own message.
    if (check)
        if (auto st = check(*shape); !st)
            return fail(st.error());
    if (shape->values > maxValues)
        return fail(fmt::format("JSON 内容过多: 最多 {} 个值", maxValues));

    // One arena for the whole document: no per-value allocation, and all of it goes at once.
    json::stream_parser parser({}, parseOptions());
    // The arena is reference counted and the released value holds a share in it, so it outlives
    // this parser and is freed with the document.
    parser.reset(json::make_shared_resource<json::monotonic_resource>());
    // The blank test at the top guarantees a character to find here.
    std::string_view text = body.substr(0, body.find_last_not_of(" \t\n\r") + 1);
    boost::system::error_code ec;
    parser.write_some(text.data(), text.size(), ec);
    // finish is skipped after an error so that the first error is the one reported.
    if (!ec)
        parser.finish(ec);
    if (ec)
        return fail(fmt::format("invalid JSON: {}", ec.message()));
    return parser.release();
}

} // namespace reelvane::api::binding
