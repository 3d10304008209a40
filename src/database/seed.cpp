/*
 * Checks for existing providers, loads the settings, then inserts. The connection is taken twice,
 * so that it is not held while the settings load. No transaction spans the inserts: a failed
 * provider skips its models, a failed model skips only itself, and rows already written stay.
 */
#include "database/seed.h"

#include "config/config.h"
#include "database/provider_rows.h"
#include "support/logger.h"

namespace reelvane::database {

namespace {

// A failed count counts as zero.
int64_t countProviders(Connection& conn) {
    auto st = conn.prepare("SELECT count(*) FROM providers");
    return st ? st->scalarInt().value_or(0) : 0;
}

void seedEntry(Connection& conn, const std::string& name, const config::ProviderConfig& entry) {
    model::Provider p;
    p.Name = name;
    p.DisplayName = entry.DisplayName;
    p.Description = entry.DisplayName;
    p.Type = entry.Type;
    p.Enabled = true;
    if (auto st = insertProvider(conn, p); !st) {
        log::warn("创建 Provider 失败", {{"name", name}, {"error", st.error()}});
        return;
    }
    bool first = true;
    for (const auto& mc : entry.Models) {
        model::Model m;
        // Usable only after insertProvider has succeeded, as that call completes the record's id.
        m.ProviderID = p.ID;
        m.Name = mc.Name;
        m.DisplayName = mc.DisplayName;
        m.Description = mc.DisplayName;
        m.IsDefault = first;
        // Cleared whatever the insert below gives, so no second model of this provider is marked
        // default.
        first = false;
        if (auto st = insertModel(conn, m); !st)
            log::warn("创建 Model 失败", {{"name", mc.Name}, {"error", st.error()}});
    }
}

} // namespace

void seedDefaultData(Database& db) {
    {
        // The block ends this hold on the connection before connect() is called again below.
        auto conn = db.connect();
        if (countProviders(conn) > 0)
            return;
    }
    log::info("初始化默认 Provider 和 Model 数据");

    auto loaded = config::Load();
    if (!loaded)
        log::warn("加载配置失败，使用默认配置", {{"error", loaded.error()}});
    const config::Config cfg = loaded ? std::move(*loaded) : config::DefaultConfig();
    if (!cfg.Providers)
        return;

    auto conn = db.connect();
    for (const auto& [name, entry] : *cfg.Providers) {
        if (entry.Enabled)
            seedEntry(conn, name, entry);
    }
}

} // namespace reelvane::database
