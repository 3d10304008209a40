/*
 * Parses date-time columns from their stored text; a null yields no value, while unreadable text
 * also leaves its error in status().
 */
#include "database/row_reader.h"

namespace reelvane::database {

std::optional<Timestamp> RowReader::optTime() {
    auto text = st_.columnOptText(col_++);
    if (!text)
        return std::nullopt;
    auto t = parseDbText(*text);
    if (!t) {
        note(t.error());
        return std::nullopt;
    }
    return *t;
}

Timestamp RowReader::time() {
    return optTime().value_or(Timestamp{});
}

} // namespace reelvane::database
