#include "seed_tasks.h"

#include "config/config.h"
#include "database/provider_rows.h"
#include "database/task_rows.h"

#include <fmt/format.h>

#include <chrono>
#include <iterator>

namespace reelvane::bench {

Status seedProviders(database::Connection& conn, std::vector<model::Model>& models) {
    const config::Config cfg = config::DefaultConfig();
    for (const auto& [name, entry] : *cfg.Providers) {
        model::Provider p{.Name = name,
                          .DisplayName = entry.DisplayName,
                          .Description = entry.DisplayName,
                          .Type = entry.Type};
        if (auto st = database::insertProvider(conn, p); !st)
            return st;
        bool first = true;
        for (const auto& mc : entry.Models) {
            model::Model m{.ProviderID = p.ID,
                           .Name = mc.Name,
                           .DisplayName = mc.DisplayName,
                           .Description = mc.DisplayName,
                           .IsDefault = first};
            first = false;
            if (auto st = database::insertModel(conn, m); !st)
                return st;
            models.push_back(m);
        }
    }
    return {};
}

Result<std::vector<model::Model>> storedDefaultModels(database::Connection& conn) {
    auto st = conn.prepare(fmt::format("SELECT {} FROM models m JOIN providers p ON p.id = "
                                       "m.provider_id ORDER BY p.name, m.created_at",
                                       database::modelColumnList("m")));
    if (!st)
        return fail(st.error());
    std::vector<model::Model> models;
    for (;;) {
        auto row = st->step();
        if (!row)
            return fail(row.error());
        if (!*row)
            break;
        auto m = database::readModel(*st, 0);
        if (!m)
            return fail(m.error());
        if (m->IsDefault)
            models.push_back(std::move(*m));
    }
    return models;
}

Status seedTasks(database::Connection& conn, const std::vector<model::Model>& perProvider) {
    if (perProvider.empty())
        return fail("no models to give the tasks");
    constexpr std::string_view statuses[] = {"pending",   "submitted", "processing",
                                             "completed", "failed",    "cancelled"};
    const auto start = std::chrono::sys_days(std::chrono::year(2025) / 1 / 1);
    for (int i = 0; i < kTaskCount; ++i) {
        const auto& m = perProvider[std::size_t(i) % perProvider.size()];
        model::Task t;
        t.APIKey = kBenchKey;
        t.ProviderID = m.ProviderID;
        t.ModelID = m.ID;
        t.Prompt = fmt::format(
            "A slow aerial shot over a misty mountain lake at dawn, scene {}, cinematic", i);
        t.Status = statuses[std::size_t(i * 7 / 3) % std::size(statuses)];
        if (t.Status != "pending")
            t.ExternalTaskID = fmt::format("ext-{:06d}", i);
        if (i % 5 == 0)
            t.ImageURLs = std::vector<std::string>{fmt::format("https://img.example/{}.png", i)};
        const Timestamp created{start + std::chrono::seconds(37LL * i) +
                                    std::chrono::milliseconds(i % 1000),
                                std::chrono::seconds(0)};
        t.CreatedAt = created;
        if (t.Status == "completed") {
            t.Progress = 100;
            t.VideoURL = fmt::format("https://media.example/{}.mp4", i);
            t.CompletedAt = Timestamp{created.at + std::chrono::minutes(3), std::chrono::hours(8)};
            t.DownloadStatus = i % 4 == 0 ? "pending" : "completed";
        }
        if (auto st = database::insertTask(conn, t); !st)
            return st;
    }
    return {};
}

} // namespace reelvane::bench
