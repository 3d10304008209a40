/*
 * Converts a list of texts to and from the JSON array kept in its column. Encoding writes an
 * absent list as "[]", which decodes to an empty list, so absence does not survive a round trip.
 */
#include "model/string_array.h"

#include <boost/json.hpp>

namespace reelvane::model {

namespace json = boost::json;

database::Value encodeStringArray(const StringArray& list) {
    if (!list || list->empty())
        return std::string("[]");
    json::array arr;
    arr.reserve(list->size());
    for (const auto& s : *list)
        arr.emplace_back(s);
    // A filled list goes out as bytes but an empty one as text, so decodeStringArray has to accept
    // both kinds.
    return database::Bytes{json::serialize(arr)};
}

Result<StringArray> decodeStringArray(database::ColumnKind kind, std::string_view data) {
    using database::ColumnKind;
    if (kind == ColumnKind::Null)
        return StringArray{};
    if (kind != ColumnKind::Text && kind != ColumnKind::Bytes)
        return fail("unsupported type for StringArray");
    std::vector<std::string> out;
    // Empty text is not valid JSON and would fail in the parser below; here it counts as an empty
    // list.
    if (data.empty() || data == "[]" || data == "null")
        return StringArray{std::move(out)};

    boost::system::error_code ec;
    const json::value v = json::parse(data, ec);
    if (ec)
        return fail(ec.message());
    if (!v.is_array())
        return fail("cannot read a JSON " + std::string(json::to_string(v.kind())) +
                    " as a list of texts");
    for (const auto& item : v.get_array()) {
        if (!item.is_string())
            return fail("cannot read a JSON " + std::string(json::to_string(item.kind())) +
                        " as a text");
        out.emplace_back(item.get_string());
    }
    return StringArray{std::move(out)};
}

} // namespace reelvane::model
