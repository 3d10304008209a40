/*
 * Turns text lists and JSON objects into column values and back. The decoders accept text and
 * bytes alike, because the list encoder writes an empty list as text and a filled one as bytes.
 * Malformed or wrongly shaped JSON comes back as a failed Result.
 */
#include "database/column_codec.h"

#include <boost/json.hpp>

namespace reelvane::database {

namespace json = boost::json;

Value encodeStringArray(const model::StringArray& list) {
    // Absent and empty lists are stored alike, so an absent list reads back as a present, empty
    // one.
    if (!list || list->empty())
        return std::string("[]");
    json::array arr;
    arr.reserve(list->size());
    for (const auto& s : *list)
        arr.emplace_back(s);
    return Bytes{json::serialize(arr)};
}

Result<model::StringArray> decodeStringArray(ColumnKind kind, std::string_view data) {
    if (kind == ColumnKind::Null)
        return model::StringArray{};
    if (kind != ColumnKind::Text && kind != ColumnKind::Bytes)
        return fail("unsupported type for StringArray");
    std::vector<std::string> out;
    // Checked before parsing because empty data is not valid JSON and would fail there.
    if (data.empty() || data == "[]" || data == "null")
        return model::StringArray{std::move(out)};

    boost::system::error_code ec;
    const json::value v = json::parse(data, ec);
    if (ec)
        return fail(ec.message());
    if (!v.is_array())
        return fail("cannot read a JSON " + std::string(json::to_string(v.kind())) +
                    " as a list of texts");
    for (const auto& item : v.get_array()) {
        // One wrong item fails the whole list: ["a", 1] gives an error, not a list holding just
        // "a".
        if (!item.is_string())
            return fail("cannot read a JSON " + std::string(json::to_string(item.kind())) +
                        " as a text");
        out.emplace_back(item.get_string());
    }
    return model::StringArray{std::move(out)};
}

// An empty object is written as "{}", so unlike an empty list it stays distinct from an absent
// one.
Value encodeJSONB(const model::JSONB& map) {
    if (!map)
        return nullptr;
    return Bytes{json::serialize(*map)};
}

Result<model::JSONB> decodeJSONB(ColumnKind kind, std::string_view data) {
    if (kind == ColumnKind::Null)
        return model::JSONB{};
    if (kind != ColumnKind::Text && kind != ColumnKind::Bytes)
        return fail("type assertion failed");
    if (data.empty())
        return model::JSONB{};

    boost::system::error_code ec;
    json::value v = json::parse(data, ec);
    if (ec)
        return fail(ec.message());
    // The JSON null is recognised after parsing, so whitespace around it does no harm.
    if (v.is_null())
        return model::JSONB{};
    if (!v.is_object())
        return fail("cannot read a JSON " + std::string(json::to_string(v.kind())) +
                    " as an object");
    return model::JSONB{std::move(v.get_object())};
}

} // namespace reelvane::database
