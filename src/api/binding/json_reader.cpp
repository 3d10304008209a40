/*
 * Reads typed values out of parsed JSON and names the offending value when the type is wrong. The
 * free functions each convert one value or return an error, and ObjectReader applies them to the
 * keys of an object. It keeps the first error and turns later reads into no-ops, so a caller can
 * list its fields in a row and ask for status() once at the end.
 */
#include "api/binding/json_reader.h"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <limits>

namespace reelvane::api::binding {

namespace json = boost::json;

std::string_view jsonKind(const json::value& v) {
    switch (v.kind()) {
    case json::kind::object:
        return "object";
    case json::kind::array:
        return "array";
    case json::kind::string:
        return "string";
    case json::kind::bool_:
        return "bool";
    case json::kind::null:
        return "null";
    // Boost.JSON has three number kinds, int64, uint64 and double, and all of them land here.
    default:
        return "number";
    }
}

Error wrongType(std::string_view where, std::string_view expected, const json::value& got) {
    std::string kind(jsonKind(got));
    // A fraction where an integer belongs is a number too; show it so the message says why.
    if (got.is_double())
        kind += " " + json::serialize(got);
    return Error(fmt::format("wrong JSON type for {}: expected {}, got {}", where, expected, kind));
}

Result<std::string> readText(const json::value& v, std::string_view where) {
    if (!v.is_string())
        return fail(wrongType(where, "string", v));
    return std::string(v.get_string());
}

// Whole numbers that do not fit an int get the range message: 3000000000 is an int64 that fails
// the bounds, and a uint64 skips them because it is larger still. A double is a type error even
// when whole, so 5.0 is refused.
Result<int> readInt(const json::value& v, std::string_view where) {
    constexpr auto lo = std::numeric_limits<int>::min();
    constexpr auto hi = std::numeric_limits<int>::max();
    if (v.is_int64()) {
        const auto n = v.get_int64();
        if (n >= lo && n <= hi)
            return static_cast<int>(n);
    } else if (!v.is_uint64()) {
        return fail(wrongType(where, "integer", v));
    }
    return fail(fmt::format("JSON number {} for {} is out of the integer range", json::serialize(v),
                            where));
}

Result<bool> readBool(const json::value& v, std::string_view where) {
    if (!v.is_bool())
        return fail(wrongType(where, "bool", v));
    return v.get_bool();
}

namespace {

// Stops at the first bad element and names its position, as in "imageUrls[2]".
template <class T, class Read>
Result<std::vector<T>> readList(const json::value& v, std::string_view where, Read readItem) {
    if (!v.is_array())
        return fail(wrongType(where, "array", v));
    std::vector<T> out;
    out.reserve(v.get_array().size());
    for (std::size_t i = 0; i < v.get_array().size(); ++i) {
        const auto& item = v.get_array()[i];
        // A null element is the element's empty value.
        if (item.is_null()) {
            // Gives "" in a text list and 0 in an integer list, and keeps the later elements at
            // their positions.
            out.emplace_back();
            continue;
        }
        out.push_back(TRY(readItem(item, fmt::format("{}[{}]", where, i))));
    }
    return out;
}

} // namespace

Result<std::vector<std::string>> readTextList(const json::value& v, std::string_view where) {
    return readList<std::string>(v, where, readText);
}

Result<std::vector<int>> readIntList(const json::value& v, std::string_view where) {
    return readList<int>(v, where, readInt);
}

// Returning null once an error is held is what stops later reads. The pointer refers into the
// caller's object, which the reader does not own, so the object must outlive both.
const json::value* ObjectReader::find(std::string_view key) const {
    if (error_)
        return nullptr;
    const json::value* v = object_.if_contains(key);
    return v && !v->is_null() ? v : nullptr;
}

// With no outer name the key stands alone, without a leading dot.
std::string ObjectReader::where(std::string_view key) const {
    return where_.empty() ? std::string(key) : fmt::format("{}.{}", where_, key);
}

// Later errors are dropped, so the message names the first wrong field in reading order.
void ObjectReader::setError(Error e) {
    if (!error_)
        error_ = std::move(e);
}

Status ObjectReader::status() const {
    if (error_)
        return fail(*error_);
    return {};
}

// `out` is assigned only after a successful read, so a failed field keeps its old value. The
// template is defined in this source file and serves the typed methods below.
template <class T, class Read>
void ObjectReader::read(std::string_view key, T& out, Read readValue) {
    const json::value* v = find(key);
    if (!v)
        return;
    auto r = readValue(*v, where(key));
    if (!r) {
        setError(std::move(r.error()));
        return;
    }
    out = std::move(*r);
}

void ObjectReader::text(std::string_view key, std::string& out) {
    read(key, out, readText);
}
void ObjectReader::integer(std::string_view key, int& out) {
    read(key, out, readInt);
}
void ObjectReader::flag(std::string_view key, bool& out) {
    read(key, out, readBool);
}
// A list that is present replaces the target instead of adding to it, so [] empties it.
void ObjectReader::textList(std::string_view key, std::vector<std::string>& out) {
    read(key, out, readTextList);
}
void ObjectReader::intList(std::string_view key, std::vector<int>& out) {
    read(key, out, readIntList);
}
// Filling an optional lets the caller tell a key that was given, even as "", from one that was
// absent or null.
void ObjectReader::text(std::string_view key, std::optional<std::string>& out) {
    read(key, out, readText);
}
void ObjectReader::integer(std::string_view key, std::optional<int>& out) {
    read(key, out, readInt);
}

} // namespace reelvane::api::binding
