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
    auto task = database::readTask(st, 0);
    if (!task)
        return task;
    if ((relations & WithProvider) && !st.isNull(providerFirst)) {
        auto p = database::readProvider(st, providerFirst);
        if (!p)
            return fail(p.error());
        task->Provider = std::move(*p);
    }
    if ((relations & WithModel) && !st.isNull(modelFirst)) {
        auto m = database::readModel(st, modelFirst);
        if (!m)
            return fail(m.error());
        task->Model = std::move(*m);
    }
    return task;
}

Result<std::vector<model::Task>> readAll(Statement& st, int relations) {
    std::vector<model::Task> out;
    while (true) {
        auto row = st.step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return out;
        auto task = readRow(st, relations);
        if (!task)
            return fail(task.error());
        out.push_back(std::move(*task));
    }
}

} // namespace reelvane::repository::task_sql
