// The task list and the statistics over 100,000 tasks of one key, the figures the dashboard and the
// tasks page wait for. The database is built once and reused (REELVANE_BENCH_DB names it).

#include "config/config.h"
#include "database/provider_rows.h"
#include "database/schema.h"
#include "database/sqlite.h"
#include "database/task_rows.h"
#include "repository/task_repository.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

using namespace reelvane;

namespace {

constexpr std::string_view benchKey = "bench-key";
constexpr int taskCount = 100'000;

std::string databasePath() {
    const char* p = std::getenv("REELVANE_BENCH_DB");
    return p && *p ? p : "repository_bench.db";
}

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

// Four providers, every status, a quarter of the completed tasks not downloaded yet, a new task
// every 37 seconds.
Status seedTasks(database::Connection& conn) {
    std::vector<model::Model> models;
    if (auto st = seedProviders(conn, models); !st)
        return st;
    // One model of each provider, so the tasks spread over all four.
    std::vector<model::Model> perProvider;
    for (const auto& m : models) {
        if (m.IsDefault)
            perProvider.push_back(m);
    }
    constexpr std::string_view statuses[] = {"pending",   "submitted", "processing",
                                             "completed", "failed",    "cancelled"};
    const auto start = std::chrono::sys_days(std::chrono::year(2025) / 1 / 1);
    for (int i = 0; i < taskCount; ++i) {
        const auto& m = perProvider[std::size_t(i) % perProvider.size()];
        model::Task t;
        t.APIKey = benchKey;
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

struct Env {
    std::shared_ptr<database::Database> db;
    std::shared_ptr<repository::TaskRepository> tasks;

    static Env& get() {
        static Env env = build();
        return env;
    }

    static Env build() {
        const std::string path = databasePath();
        auto db = database::Database::open(path);
        if (!db) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), db.error().text.c_str());
            std::exit(1);
        }
        auto conn = (*db)->connect();
        if (auto st = database::autoMigrate(conn); !st) {
            std::fprintf(stderr, "migrate: %s\n", st.error().text.c_str());
            std::exit(1);
        }
        int64_t have = 0;
        if (auto count = conn.prepare("SELECT count(*) FROM tasks"); count && *count->step())
            have = count->columnInt(0);
        if (have != taskCount) {
            std::fprintf(stderr, "building %s with %d tasks...\n", path.c_str(), taskCount);
            auto st = conn.exec("DELETE FROM tasks; DELETE FROM models; DELETE FROM providers");
            if (st)
                st = conn.transaction([&] { return seedTasks(conn); });
            if (!st) {
                std::fprintf(stderr, "seed: %s\n", st.error().text.c_str());
                std::exit(1);
            }
        }
        return Env{*db, repository::NewTaskRepository(*db)};
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p / 100.0 * double(v.size())))];
}

// p50 of each benchmark in milliseconds, printed in plain figures at the end for scripts/bench.sh.
std::map<std::string, double> medians;

template <class F> void timed(benchmark::State& state, const std::string& name, F&& call) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!call()) {
            state.SkipWithError("unexpected result");
            return;
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    state.counters["p50_ms"] = percentile(ms, 50);
    state.counters["p95_ms"] = percentile(ms, 95);
    medians[name] = percentile(ms, 50);
}

void BM_List25(benchmark::State& state) {
    auto& env = Env::get();
    timed(state, "List25", [&] {
        auto page = env.tasks->List(benchKey, "", "", 25, 0);
        benchmark::DoNotOptimize(page);
        return page && page->Total == taskCount && page->Tasks.size() == 25 &&
               page->Tasks[0].Provider && page->Tasks[0].Model;
    });
}

void BM_GetStatsByAPIKey(benchmark::State& state) {
    auto& env = Env::get();
    timed(state, "GetStatsByAPIKey", [&] {
        auto s = env.tasks->GetStatsByAPIKey(benchKey, "");
        benchmark::DoNotOptimize(s);
        return s.Total == taskCount;
    });
}

} // namespace

BENCHMARK(BM_List25)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GetStatsByAPIKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, ms] : medians)
        std::printf("p50 %s %.3f ms\n", name.c_str(), ms);
    return 0;
}
