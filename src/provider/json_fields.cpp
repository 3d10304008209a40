/*
 * Parses JSON and reads its members by expected type without throwing on a mismatch. A Fields
 * reader points into the parsed value and at an error string owned by the caller, so both must
 * outlive it and the value must not be moved while readers are in use. Nested readers get the same
 * error string and a longer path, which lets a caller read everything first and check for an error
 * once. Lookups go through any(), where absent and null become the same.
 */
#include "provider/json_fields.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>

namespace reelvane::provider::json {

namespace {

std::string_view kindName(const boost::json::value& v) {
    switch (v.kind()) {
    case boost::json::kind::null:
        return "null";
    case boost::json::kind::bool_:
        return "boolean";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
        return "number";
    case boost::json::kind::string:
        return "string";
    case boost::json::kind::array:
        return "array";
    case boost::json::kind::object:
        return "object";
    }
    return "value";
}

} // namespace

Result<boost::json::value> parse(std::string_view text) {
    boost::json::parse_options options;
    // Boost's default limit is 32 levels; nesting beyond 256 is refused with an error.
    options.max_depth = 256;
    boost::system::error_code ec;
    auto value = boost::json::parse(text, ec, {}, options);
    if (ec)
        return fail(ec.message());
    return value;
}

std::string textForm(const boost::json::value& v) {
    if (const auto* s = v.if_string())
        return std::string(*s);
    if (v.is_null())
        return {};
    return boost::json::serialize(v);
}

// The path is empty for the root, which then gives "expected object, found array"; a list entry
// gives "candidates[1]: expected object, found string".
Fields::Fields(const boost::json::value& value, std::string* error, std::string path)
    : error_(error), path_(std::move(path)) {
    object_ = value.if_object();
    if (!object_ && !value.is_null() && error_->empty())
        *error_ = fmt::format("{}expected object, found {}", path_.empty() ? "" : path_ + ": ",
                              kindName(value));
}

Fields::Fields(const boost::json::object* object, std::string* error, std::string path)
    : object_(object), error_(error), path_(std::move(path)) {}

const boost::json::value* Fields::any(std::string_view key) const {
    if (!object_)
        return nullptr;
    const auto* v = object_->if_contains(key);
    return v && !v->is_null() ? v : nullptr;
}

bool Fields::has(std::string_view key) const {
    return any(key) != nullptr;
}

std::string Fields::text(std::string_view key) {
    const auto* v = any(key);
    if (!v)
        return {};
    if (const auto* s = v->if_string())
        return std::string(*s);
    mismatch(key, "string", *v);
    return {};
}

int64_t Fields::integer(std::string_view key) {
    const auto* v = any(key);
    if (!v)
        return 0;
    // A number written as 5.0 is parsed as a double and counts as a mismatch, even though its
    // value is whole.
    if (const auto* i = v->if_int64())
        return *i;
    // The parser keeps only integers beyond the signed range as unsigned.
    mismatch(key, "integer", *v);
    return 0;
}

Fields Fields::object(std::string_view key) {
    const auto* v = any(key);
    // A reader without an object answers further lookups as empty and records nothing more, so
    // callers can go down several levels without checking each.
    if (!v)
        return Fields(static_cast<const boost::json::object*>(nullptr), error_, pathOf(key));
    if (const auto* o = v->if_object())
        return Fields(o, error_, pathOf(key));
    mismatch(key, "object", *v);
    return Fields(static_cast<const boost::json::object*>(nullptr), error_, pathOf(key));
}

std::vector<Fields> Fields::objects(std::string_view key) {
    std::vector<Fields> list;
    const auto* v = any(key);
    if (!v)
        return list;
    const auto* array = v->if_array();
    if (!array) {
        mismatch(key, "array", *v);
        return list;
    }
    list.reserve(array->size());
    // An entry that is not an object records an error but keeps its place as an empty reader, so
    // list positions match the array.
    for (std::size_t i = 0; i < array->size(); ++i)
        list.emplace_back((*array)[i], error_, fmt::format("{}[{}]", pathOf(key), i));
    return list;
}

void Fields::mismatch(std::string_view key, std::string_view expected,
                      const boost::json::value& got) {
    // Later mismatches are dropped, so the text names the first one in reading order, not in
    // document order.
    if (error_->empty())
        *error_ = fmt::format("{}: expected {}, found {}", pathOf(key), expected, kindName(got));
}

std::string Fields::pathOf(std::string_view key) const {
    // Reading "result" under "data" gives "data.result", and its first video becomes
    // "data.result.videos[0]".
    return path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
}

} // namespace reelvane::provider::json
