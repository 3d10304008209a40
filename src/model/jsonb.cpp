/*
 * Converts an optional JSON object to and from a database column value. An absent map is stored as
 * null and an empty one as {}, so the two stay distinct when read back.
 */
#include "model/jsonb.h"

#include <boost/json.hpp>

namespace reelvane::model {

namespace json = boost::json;

database::Value encodeJSONB(const JSONB& map) {
    if (!map)
        return nullptr;
    return database::Bytes{json::serialize(*map)};
}

Result<JSONB> decodeJSONB(database::ColumnKind kind, std::string_view data) {
    using database::ColumnKind;
    if (kind == ColumnKind::Null)
        return JSONB{};
    if (kind != ColumnKind::Text && kind != ColumnKind::Bytes)
        return fail("type assertion failed");
    // Empty text is not valid JSON and would fail in the parser, so it counts as absent, as does a
    // JSON null below.
    if (data.empty())
        return JSONB{};

    boost::system::error_code ec;
    json::value v = json::parse(data, ec);
    if (ec)
        return fail(ec.message());
    if (v.is_null())
        return JSONB{};
    // Valid JSON of another kind is refused: [1] gives an error that names an array.
    if (!v.is_object())
        return fail("cannot read a JSON " + std::string(json::to_string(v.kind())) +
                    " as an object");
    return JSONB{std::move(v.get_object())};
}

} // namespace reelvane::model
