#include "database/derived_table.h"

namespace reelvane::database {

Result<bool> tableExists(Connection& conn, std::string_view table) {
    auto st = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    if (!st)
        return fail(st.error());
    st->bindText(1, table);
    return st->step();
}

Status migrateDerivedTable(Connection& conn, std::string_view table, std::string_view create,
                           std::string_view triggers) {
    auto exists = tableExists(conn, table);
    if (!exists)
        return fail(exists.error());
    if (!*exists) {
        if (auto st = conn.exec(create); !st)
            return st;
    }
    return conn.exec(triggers);
}

} // namespace reelvane::database
