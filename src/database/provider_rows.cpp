/*
 * Maps provider and model records to table rows and back, by position. The two name arrays fix the
 * column order, and the numbered binds of the inserts and the successive reads of the readers
 * follow it, so a new column has to go into all three at the same place. Inserts complete the
 * caller's record before binding it. Readers check for failure once, after the last field.
 */
#include "database/provider_rows.h"

#include "database/column_codec.h"
#include "database/column_list.h"
#include "database/row_reader.h"

#include <fmt/format.h>

namespace reelvane::database {

namespace {

constexpr std::string_view providerNames[] = {"id",          "name",       "display_name",
                                              "description", "type",       "enabled",
                                              "config",      "created_at", "updated_at"};
constexpr std::string_view modelNames[] = {"id",           "provider_id", "name",
                                           "display_name", "description", "is_default",
                                           "config",       "created_at",  "updated_at"};

bool isZero(const Timestamp& t) {
    return t.at == decltype(t.at){};
}

// Times already set are kept; when both are zero they get the same instant, since the clock is
// read once.
void stampCreation(Timestamp& createdAt, Timestamp& updatedAt) {
    const Timestamp now = nowUtc();
    if (isZero(createdAt))
        createdAt = now;
    if (isZero(updatedAt))
        updatedAt = now;
}

} // namespace

std::string providerColumnList(std::string_view alias) {
    return columnList(alias, providerNames);
}
std::string modelColumnList(std::string_view alias) {
    return columnList(alias, modelNames);
}

Status insertProvider(Connection& conn, model::Provider& p) {
    TRY(p.BeforeCreate());
    stampCreation(p.CreatedAt, p.UpdatedAt);
    // The INSERT names every column, so the table's own default for type would never apply; an
    // empty type is replaced here instead.
    if (p.Type.empty())
        p.Type = "video";

    // Built on the first call and the same text afterwards, which lets prepare() find the
    // statement in its cache.
    static const std::string sql =
        fmt::format("INSERT INTO providers ({}) VALUES ({})", providerColumnList(""),
                    placeholders(std::size(providerNames)));
    auto st = TRY(conn.prepare(sql));
    st.bindText(1, p.ID)
        .bindText(2, p.Name)
        .bindText(3, p.DisplayName)
        .bindText(4, p.Description)
        .bindText(5, p.Type)
        .bindInt(6, p.Enabled)
        .bind(7, encodeJSONB(p.Config))
        .bind(8, p.CreatedAt)
        .bind(9, p.UpdatedAt);
    return st.run();
}

Status insertModel(Connection& conn, model::Model& m) {
    // Runs before anything is bound, because it may change the record; its error leaves the table
    // untouched.
    TRY(m.BeforeCreate());
    stampCreation(m.CreatedAt, m.UpdatedAt);

    static const std::string sql =
        fmt::format("INSERT INTO models ({}) VALUES ({})", modelColumnList(""),
                    placeholders(std::size(modelNames)));
    auto st = TRY(conn.prepare(sql));
    st.bindText(1, m.ID)
        .bindText(2, m.ProviderID)
        .bindText(3, m.Name)
        .bindText(4, m.DisplayName)
        .bindText(5, m.Description)
        .bindInt(6, m.IsDefault)
        .bind(7, encodeJSONB(m.Config))
        .bind(8, m.CreatedAt)
        .bind(9, m.UpdatedAt);
    return st.run();
}

// `first` is zero-based and allows reading from a join: after the 9 model columns, a provider
// starts at 9 and ends at 17.
Result<model::Provider> readProvider(const Statement& st, int first) {
    RowReader r(st, first);
    model::Provider p;
    p.ID = r.text();
    p.Name = r.text();
    p.DisplayName = r.text();
    p.Description = r.text();
    p.Type = r.text();
    p.Enabled = r.boolean();
    // Bytes that fail to decode leave a default here and the remaining fields are still read; the
    // status check below then discards the record.
    p.Config = r.decoded(decodeJSONB);
    p.CreatedAt = r.time();
    p.UpdatedAt = r.time();
    TRY(r.status());
    return p;
}

Result<model::Model> readModel(const Statement& st, int first) {
    RowReader r(st, first);
    model::Model m;
    m.ID = r.text();
    m.ProviderID = r.text();
    m.Name = r.text();
    m.DisplayName = r.text();
    m.Description = r.text();
    m.IsDefault = r.boolean();
    m.Config = r.decoded(decodeJSONB);
    m.CreatedAt = r.time();
    m.UpdatedAt = r.time();
    TRY(r.status());
    return m;
}

} // namespace reelvane::database
