/*
 * Loads a provider by name and then its models, with two queries on one connection. The id read by
 * the first query selects the rows of the second.
 */
#include "repository/provider_repository.h"

#include "database/provider_rows.h"

#include <fmt/format.h>

namespace reelvane::repository {

Result<model::Provider> ProviderRepository::GetByName(std::string_view name) {
    // Should several providers share the name, the lowest id wins.
    static const std::string providerSql =
        fmt::format("SELECT {} FROM providers WHERE name = ? ORDER BY id LIMIT 1",
                    database::providerColumnList(""));
    static const std::string modelsSql =
        fmt::format("SELECT {} FROM models WHERE provider_id = ?", database::modelColumnList(""));

    auto conn = db_->connect();
    model::Provider provider;
    {
        // The block ends the first statement before the second is prepared on the same connection.
        auto st = conn.prepare(providerSql);
        if (!st)
            return fail(st.error());
        st->bindText(1, name);
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            return fail(Error::notFound());
        auto p = database::readProvider(*st, 0);
        if (!p)
            return fail(p.error());
        provider = std::move(*p);
    }

    auto st = conn.prepare(modelsSql);
    if (!st)
        return fail(st.error());
    st->bindText(1, provider.ID);
    while (true) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        // The end of the rows is the successful way out, so a provider without models comes back
        // with an empty list; a failed step or an unreadable model fails the whole call.
        if (!*row)
            return provider;
        auto m = database::readModel(*st, 0);
        if (!m)
            return fail(m.error());
        provider.Models.push_back(std::move(*m));
    }
}

std::shared_ptr<ProviderRepository> NewProviderRepository(std::shared_ptr<database::Database> db) {
    return std::make_shared<ProviderRepository>(std::move(db));
}

} // namespace reelvane::repository
