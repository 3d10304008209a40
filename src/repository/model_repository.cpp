/*
 * Finds a model by provider id and name with one joined query, so the model and its provider come
 * from the same row.
 */
#include "repository/model_repository.h"

#include "database/provider_rows.h"

#include <fmt/format.h>

namespace reelvane::repository {

Result<model::Model> ModelRepository::GetByName(std::string_view providerId,
                                                std::string_view name) {
    // LEFT JOIN keeps a model whose provider row is missing. Should several rows share the name,
    // the smallest id wins at every call.
    static const std::string sql =
        fmt::format("SELECT {}, {} FROM models m LEFT JOIN providers p ON p.id = m.provider_id"
                    " WHERE m.provider_id = ? AND m.name = ? ORDER BY m.id LIMIT 1",
                    database::modelColumnList("m"), database::providerColumnList("p"));
    // The model's columns take 0 to 8, so this index must move whenever modelColumnList grows or
    // shrinks.
    constexpr int providerFirst = 9;

    auto conn = db_->connect();
    database::Statement st = TRY(conn.prepare(sql));
    st.bindText(1, providerId).bindText(2, name);
    return st.one([](const database::Statement& row) -> Result<model::Model> {
        model::Model m = TRY(database::readModel(row, 0));
        // A null here means the join found no provider; `Provider` is then not filled.
        if (!row.isNull(providerFirst))
            m.Provider = TRY(database::readProvider(row, providerFirst));
        return m;
    });
}

std::shared_ptr<ModelRepository> NewModelRepository(std::shared_ptr<database::Database> db) {
    return std::make_shared<ModelRepository>(std::move(db));
}

} // namespace reelvane::repository
