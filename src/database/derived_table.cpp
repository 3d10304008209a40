/*
 * Creates a trigger-kept table once, then runs its trigger script on every call.
 */
#include "database/derived_table.h"

namespace reelvane::database {

Result<bool> tableExists(Connection& conn, std::string_view table) {
    // The name comparison is case-sensitive, and a view of that name does not count.
    auto st = TRY(conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    st.bindText(1, table);
    return st.step();
}

Status migrateDerivedTable(Connection& conn, std::string_view table, std::string_view create,
                           std::string_view triggers) {
    if (!TRY(tableExists(conn, table)))
        TRY(conn.exec(create));
    return conn.exec(triggers);
}

} // namespace reelvane::database
