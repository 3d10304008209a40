#include "repository/task_sql.h"

#include "database/provider_rows.h"

#include <fmt/format.h>

namespace reelvane::repository::task_sql {

std::string selectWithRelations(std::string_view from) {
    return fmt::format("SELECT {}, {}, {} FROM {} LEFT JOIN providers p ON p.id = t.provider_id "
                       "LEFT JOIN models m ON m.id = t.model_id",
                       database::taskColumnList("t"), database::providerColumnList("p"),
                       database::modelColumnList("m"), from);
}

// Tasks with their provider and model rows, which a missing row leaves absent.
const std::string& selectWithRelations() {
    static const std::string sql = selectWithRelations("tasks t");
    return sql;
}

Result<model::Task> readRow(const Statement& st, int relations) {
    model::Task task = TRY(database::readTask(st, 0));
    if ((relations & WithProvider) && !st.isNull(providerFirst))
        task.Provider = TRY(database::readProvider(st, providerFirst));
    if ((relations & WithModel) && !st.isNull(modelFirst))
        task.Model = TRY(database::readModel(st, modelFirst));
    return task;
}

Result<std::vector<model::Task>> readAll(Statement& st, int relations) {
    return st.collect([relations](const Statement& row) { return readRow(row, relations); });
}

} // namespace reelvane::repository::task_sql
