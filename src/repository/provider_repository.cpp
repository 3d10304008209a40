/*
 * Loads a provider by name and then its models, with two queries on one connection; the second
 * needs the id that the first one read.
 */
#include "repository/provider_repository.h"

#include "database/provider_rows.h"

#include <fmt/format.h>

namespace reelvane::repository {

Result<model::Provider> ProviderRepository::GetByName(std::string_view name) {
    // Built once, at the first call, and then reused. Among providers of the same name, the
    // smallest id is picked at every call.
    static const std::string providerSql =
        fmt::format("SELECT {} FROM providers WHERE name = ? ORDER BY id LIMIT 1",
                    database::providerColumnList(""));
    static const std::string modelsSql =
        fmt::format("SELECT {} FROM models WHERE provider_id = ?", database::modelColumnList(""));

    auto conn = db_->connect();
    // Declared outside the block so that it outlives the first statement, which is destroyed
    // before the second is prepared.
    model::Provider provider;
    {
        database::Statement st = TRY(conn.prepare(providerSql));
        st.bindText(1, name);
        provider = TRY(
            st.one([](const database::Statement& row) { return database::readProvider(row, 0); }));
    }

    database::Statement st = TRY(conn.prepare(modelsSql));
    st.bindText(1, provider.ID);
    provider.Models =
        TRY(st.collect([](const database::Statement& row) { return database::readModel(row, 0); }));
    return provider;
}

std::shared_ptr<ProviderRepository> NewProviderRepository(std::shared_ptr<database::Database> db) {
    return std::make_shared<ProviderRepository>(std::move(db));
}

} // namespace reelvane::repository
