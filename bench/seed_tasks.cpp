/*
 * Fills a database with the benchmark's providers, models and tasks, all worked out from the
 * default settings and the task number, so the task texts, statuses and times repeat from run to
 * run. Tasks refer to rows that must already exist: the models come either from a fresh seeding or
 * from what a server has stored, and are then dealt out in turn. Nothing here opens a transaction,
 * and the first failed insert ends the run, so keeping or dropping the rows written before it is
 * up to the caller.
 */
#include "seed_tasks.h"

#include "config/config.h"
#include "database/provider_rows.h"
#include "database/task_rows.h"

#include <fmt/format.h>

#include <chrono>
#include <iterator>

namespace reelvane::bench {

// Appends to `models` without clearing it. The list holds all models, not only the defaults, so a
// caller that wants one per provider filters on IsDefault afterwards.
Status seedProviders(database::Connection& conn, std::vector<model::Model>& models) {
    const config::Config cfg = config::DefaultConfig();
    for (const auto& [name, entry] : *cfg.Providers) {
        model::Provider p{.Name = name,
                          .DisplayName = entry.DisplayName,
                          .Description = entry.DisplayName,
                          .Type = entry.Type};
        // The provider goes in before its models because p.ID, not set here, is read for their
        // ProviderID only after this call.
        TRY(database::insertProvider(conn, p));
        // Restarts for each provider, so the model listed first in the settings becomes its
        // default and the later ones do not.
        bool first = true;
        for (const auto& mc : entry.Models) {
            model::Model m{.ProviderID = p.ID,
                           .Name = mc.Name,
                           .DisplayName = mc.DisplayName,
                           .Description = mc.DisplayName,
                           .IsDefault = first};
            first = false;
            TRY(database::insertModel(conn, m));
            // Copied only after the insert succeeded, so a model that failed to go in never
            // reaches the caller's list.
            models.push_back(m);
        }
    }
    return {};
}

// Reads all models and drops the non-default ones in memory. A provider with no default model
// contributes nothing, and an empty database gives an empty list, which seedTasks then refuses.
Result<std::vector<model::Model>> storedDefaultModels(database::Connection& conn) {
    auto st = TRY(conn.prepare(fmt::format("SELECT {} FROM models m JOIN providers p ON p.id = "
                                           "m.provider_id ORDER BY p.name, m.created_at",
                                           database::modelColumnList("m"))));
    std::vector<model::Model> models =
        TRY(st.collect([](const database::Statement& row) { return database::readModel(row, 0); }));
    std::erase_if(models, [](const model::Model& m) { return !m.IsDefault; });
    return models;
}

namespace {

// 37 subjects and 41 places: coprime, so every pairing occurs.
constexpr std::string_view kSubjects[] = {
    "一只白猫",         "a red fox",        "两只仙鹤",          "an old fisherman",
    "a paper boat",     "一列蒸汽火车",     "a glass whale",     "一位舞者",
    "a lone astronaut", "一匹黑马",         "a hot-air balloon", "a street violinist",
    "一群萤火虫",       "a robot gardener", "一艘帆船",          "a snow leopard",
    "一位老木匠",       "a neon jellyfish", "一只熊猫",          "a vintage motorcycle",
    "一盏孔明灯",       "a stone golem",    "一位书法家",        "a flock of starlings",
    "一条锦鲤",         "a tiny dragon",    "一位宇航员",        "a clockwork owl",
    "一辆复古电车",     "a sleeping giant", "一朵昙花",          "a marching band",
    "一位渔家女",       "a crystal deer",   "一只信鸽",          "a desert caravan",
    "一位武士"};
constexpr std::string_view kPlaces[] = {"在雪山之巅",     "on a misty mountain lake",
                                        "在霓虹街头",     "in a bamboo forest",
                                        "在沙漠绿洲",     "under the northern lights",
                                        "在古老的寺庙里", "on a rainy rooftop",
                                        "在樱花树下",     "inside a sunken ship",
                                        "在稻田中央",     "at a floating market",
                                        "在火山口边",     "in a library of clouds",
                                        "在海底城市",     "on a frozen river",
                                        "在黄昏的码头",   "across a salt flat",
                                        "在废弃的工厂",   "in a glass greenhouse",
                                        "在长城上",       "on a moonlit beach",
                                        "在星空下的草原", "inside a giant seashell",
                                        "在雨林深处",     "on a cliffside village",
                                        "在夜市中",       "through a lavender field",
                                        "在冰川洞穴",     "at a desert observatory",
                                        "在江南水乡",     "over a sea of clouds",
                                        "在旧书店里",     "in a windmill valley",
                                        "在地铁站台",     "beside a waterfall",
                                        "在红色峡谷",     "on an iceberg",
                                        "在灯塔旁",       "in a mirror maze",
                                        "在秋天的山谷"};

} // namespace

// Subject and place step on together, each wrapping at its own length, so a pairing returns after
// 37 * 41 = 1,517 tasks. Task 758 gives 758 % 37 = 18 and 758 % 41 = 20, the panda on the Great
// Wall; the next such task is 2275. The trailing number keeps every prompt distinct.
std::string seedPrompt(int i) {
    const auto n = std::size_t(i);
    return fmt::format("{} {}, cinematic slow motion, shot {}", kSubjects[n % std::size(kSubjects)],
                       kPlaces[n % std::size(kPlaces)], i);
}

Status seedTasks(database::Connection& conn, const std::vector<model::Model>& perProvider,
                 int count) {
    // Also keeps the modulo below from dividing by zero.
    if (perProvider.empty())
        return fail("no models to give the tasks");
    constexpr std::string_view statuses[] = {"pending",   "submitted", "processing",
                                             "completed", "failed",    "cancelled"};
    const auto start = std::chrono::sys_days(std::chrono::year(2025) / 1 / 1);
    for (int i = 0; i < count; ++i) {
        const auto& m = perProvider[std::size_t(i) % perProvider.size()];
        model::Task t;
        t.APIKey = kBenchKey;
        t.ProviderID = m.ProviderID;
        t.ModelID = m.ID;
        t.Prompt = seedPrompt(i);
        // Integer division makes the steps uneven: tasks 0 to 5 take indexes 0, 2, 4, 1, 3, 5. The
        // pattern repeats every 18 tasks, with each status three times, so the statuses stay
        // evenly spread without following the model's turn.
        t.Status = statuses[std::size_t(i * 7 / 3) % std::size(statuses)];
        if (t.Status != "pending")
            t.ExternalTaskID = fmt::format("ext-{:06d}", i);
        if (i % 5 == 0)
            t.ImageURLs = std::vector<std::string>{fmt::format("https://img.example/{}.png", i)};
        // The milliseconds give the times a fractional part without upsetting their order, as they
        // add less than the 37-second step: task 999 falls 36,963.999 s after the start and task
        // 1000 at 37,000.000 s.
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
        TRY(database::insertTask(conn, t));
    }
    return {};
}

} // namespace reelvane::bench
