// The task list, the statistics and the prompt search over the tasks of one key (100,000 unless
// REELVANE_BENCH_TASKS says otherwise), the figures the dashboard and the tasks page wait for. The
// database is built once and reused (REELVANE_BENCH_DB names it).

#include "seed_tasks.h"

#include "database/schema.h"
#include "database/sqlite.h"
#include "repository/task_repository.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

using namespace reelvane;

namespace {

using bench::kBenchKey;

int taskCount() {
    static const int n = [] {
        const char* p = std::getenv("REELVANE_BENCH_TASKS");
        return p && *p ? std::atoi(p) : bench::kTaskCount;
    }();
    return n;
}

// How many seeded tasks hold `text` in their prompt.
int64_t expectedMatches(std::string_view text) {
    int64_t n = 0;
    for (int i = 0; i < taskCount(); ++i)
        n += bench::seedPrompt(i).find(text) != std::string::npos;
    return n;
}

std::string databasePath() {
    const char* p = std::getenv("REELVANE_BENCH_DB");
    return p && *p ? p : "repository_bench.db";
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
        if (have != taskCount()) {
            std::fprintf(stderr, "building %s with %d tasks...\n", path.c_str(), taskCount());
            const auto t0 = std::chrono::steady_clock::now();
            // Filled as a database from before the search index and the per-key counts, which
            // the migration then builds in bulk: much quicker than keeping them row by row.
            auto st = conn.exec(
                "DROP TABLE IF EXISTS tasks_fts; DROP TABLE IF EXISTS task_counts; "
                "DROP TRIGGER IF EXISTS tasks_fts_insert; DROP TRIGGER IF EXISTS tasks_fts_delete; "
                "DROP TRIGGER IF EXISTS tasks_fts_update; DROP TRIGGER IF EXISTS "
                "task_counts_insert; DROP TRIGGER IF EXISTS task_counts_delete; DROP TRIGGER IF "
                "EXISTS task_counts_update; DELETE FROM tasks; DELETE FROM models; "
                "DELETE FROM providers");
            if (st)
                st = conn.transaction([&]() -> Status {
                    std::vector<model::Model> models;
                    if (auto seeded = bench::seedProviders(conn, models); !seeded)
                        return seeded;
                    // One model of each provider, so the tasks spread over all four.
                    std::erase_if(models, [](const model::Model& m) { return !m.IsDefault; });
                    return bench::seedTasks(conn, models, taskCount());
                });
            if (!st) {
                std::fprintf(stderr, "seed: %s\n", st.error().text.c_str());
                std::exit(1);
            }
            const auto t1 = std::chrono::steady_clock::now();
            if (auto migrated = database::autoMigrate(conn); !migrated) {
                std::fprintf(stderr, "migrate: %s\n", migrated.error().text.c_str());
                std::exit(1);
            }
            using seconds = std::chrono::duration<double>;
            std::fprintf(stderr,
                         "filled in %.1f s (one transaction); the migration built the search "
                         "index and the counts in %.1f s\n",
                         seconds(t1 - t0).count(),
                         seconds(std::chrono::steady_clock::now() - t1).count());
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
        auto page = env.tasks->List(kBenchKey, "", "", 25, 0);
        benchmark::DoNotOptimize(page);
        return page && page->Total == taskCount() && page->Tasks.size() == 25 &&
               page->Tasks[0].Provider && page->Tasks[0].Model;
    });
}

void BM_GetStatsByAPIKey(benchmark::State& state) {
    auto& env = Env::get();
    timed(state, "GetStatsByAPIKey", [&] {
        auto s = env.tasks->GetStatsByAPIKey(kBenchKey, "");
        benchmark::DoNotOptimize(s);
        return s.Total == taskCount();
    });
}

// A page of 25 search results and their total: `text` as the search box would send it.
void searchBench(benchmark::State& state, const std::string& name, std::string_view text) {
    auto& env = Env::get();
    static std::map<std::string, int64_t, std::less<>> expected;
    if (!expected.contains(text))
        expected.emplace(std::string(text), expectedMatches(text));
    const int64_t want = expected.find(text)->second;
    timed(state, name, [&] {
        auto page = env.tasks->List(kBenchKey, "", "", 25, 0, text);
        benchmark::DoNotOptimize(page);
        return page && page->Total == want &&
               page->Tasks.size() == std::size_t(std::min<int64_t>(want, 25));
    });
}

// About one task in 1,517: a subject at a place.
void BM_SearchSubjectAtPlace(benchmark::State& state) {
    searchBench(state, "SearchSubjectAtPlace", "一只熊猫 在长城上");
}

// About one task in 37.
void BM_SearchSubject(benchmark::State& state) {
    searchBench(state, "SearchSubject", "a snow leopard");
}

// Found nowhere: the index alone answers.
void BM_SearchMissing(benchmark::State& state) {
    searchBench(state, "SearchMissing", "purple submarine");
}

// Two characters, about one task in 37.
void BM_SearchTwoCharacters(benchmark::State& state) {
    searchBench(state, "SearchTwoCharacters", "熊猫");
}

// Two Latin characters, in about one task in 12.
void BM_SearchTwoLatin(benchmark::State& state) {
    searchBench(state, "SearchTwoLatin", "ox");
}

// One character, in about one task in 18.
void BM_SearchOneCharacter(benchmark::State& state) {
    searchBench(state, "SearchOneCharacter", "猫");
}

// One digit, in most prompts: the largest answer a short search gives.
void BM_SearchOneDigit(benchmark::State& state) {
    searchBench(state, "SearchOneDigit", "7");
}

// The search index's pages against the bytes of the prompts it covers.
void printIndexSize() {
    auto& env = Env::get();
    auto conn = env.db->connect();
    auto st = conn.prepare("SELECT (SELECT coalesce(sum(pgsize), 0) FROM dbstat WHERE name LIKE "
                           "'tasks\\_fts%' ESCAPE '\\'), (SELECT sum(length(CAST(prompt AS BLOB))) "
                           "FROM tasks)");
    if (!st || !*st->step()) {
        std::printf("search index size: unknown (no dbstat)\n");
        return;
    }
    const double index = double(st->columnInt(0)), text = double(st->columnInt(1));
    std::printf("search index %.1f MB, prompts %.1f MB: %.2f x\n", index / 1e6, text / 1e6,
                text > 0 ? index / text : 0.0);
}

} // namespace

BENCHMARK(BM_List25)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GetStatsByAPIKey)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchSubjectAtPlace)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchSubject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchMissing)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchTwoCharacters)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchTwoLatin)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchOneCharacter)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SearchOneDigit)->Unit(benchmark::kMillisecond)->MinTime(2.0);
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, ms] : medians)
        std::printf("p50 %s %.3f ms\n", name.c_str(), ms);
    printIndexSize();
    return 0;
}
