// The library's answers over 100,000 downloaded tasks of one key: the starred and tag filters of
// the list, the tag summary, and a clean-up dry run that weighs every task's files on disk (one
// small file per task; the sizes are read from the file system, as in the program).

#include "seed_tasks.h"

#include "database/schema.h"
#include "database/task_rows.h"
#include "library/cleanup.h"
#include "repository/task_repository.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>

using namespace reelvane;
namespace fs = std::filesystem;

namespace {

// Builds one on-disk library of tasks and small video files, then times read-only questions
// against it through the task repository and the clean-up code. The library is a function-local
// static, so the first benchmark to run pays for the seeding and the rest share the same data.
// Nothing may change that data, since the filters and the expected clean-up count rest on how it
// was seeded.
constexpr int kTasks = bench::kTaskCount;

struct Library {
    fs::path dir = fs::temp_directory_path() / "reelvane-library-bench";
    std::shared_ptr<database::Database> db;
    std::shared_ptr<repository::TaskRepository> repo;
    std::vector<library::Folder> folders;

    // Removes leftovers of an earlier run first, so the counts start from an empty database. A
    // failure aborts, as no figure would mean anything on partial data.
    Library() {
        fs::remove_all(dir);
        fs::create_directories(dir / "videos");
        db = database::Database::open((dir / "data.db").string()).value();
        auto conn = db->connect();
        if (!database::autoMigrate(conn))
            std::abort();
        std::vector<model::Model> models;
        if (!bench::seedProviders(conn, models))
            std::abort();
        const auto start = std::chrono::sys_days(std::chrono::year(2025) / 1 / 1);
        // One transaction covers all the inserts, which spares a commit per task.
        auto st = conn.transaction([&]() -> Status {
            for (int i = 0; i < kTasks; ++i) {
                model::Task t;
                t.APIKey = bench::kBenchKey;
                t.ProviderID = models[std::size_t(i) % models.size()].ProviderID;
                t.ModelID = models[std::size_t(i) % models.size()].ID;
                t.Prompt = bench::seedPrompt(i);
                t.Status = "completed";
                t.DownloadStatus = "completed";
                // Tasks are 37 s apart, so 100,000 of them span about 43 days from the start of
                // 2025.
                t.CreatedAt = {start + std::chrono::seconds(37LL * i), {}};
                t.CompletedAt = Timestamp{t.CreatedAt.at + std::chrono::minutes(3), {}};
                // One task in 50 starred; each of 20 tags on one task in 20; a rare tag on 10.
                t.Starred = i % 50 == 0;
                t.Tags = {fmt::format("tag{}", i % 20)};
                if (i % 10'000 == 0)
                    t.Tags.push_back("rare");
                const fs::path video = dir / "videos" / fmt::format("{}.mp4", i);
                std::ofstream(video) << std::string(1000, 'v');
                t.LocalVideoPath = video.string();
                if (auto s = database::insertTask(conn, t); !s)
                    return s;
            }
            return {};
        });
        if (!st)
            std::abort();
        repo = repository::NewTaskRepository(db);
        folders = {{"videos", dir / "videos"}};
    }
    // Drops the repository and then the database handle before deleting the files they use.
    ~Library() {
        repo.reset();
        db.reset();
        fs::remove_all(dir);
    }
};

Library& lib() {
    static Library l;
    return l;
}

// The library is fetched before the loop, so seeding is not timed. An empty page counts as an
// error, since each filter used below matches some tasks.
void listPage(benchmark::State& state, repository::LibraryFilter f) {
    auto& l = lib();
    for (auto _ : state) {
        auto page = l.repo->List(bench::kBenchKey, "", "", 25, 0, "", f);
        if (!page || page->Tasks.empty())
            state.SkipWithError("no page");
        benchmark::DoNotOptimize(page);
    }
}

void BM_ListStarred(benchmark::State& s) { listPage(s, {.starredOnly = true}); }
// The tags are stored in lower case, so this also needs the match to ignore case; otherwise the
// page would be empty. It matches 5,000 tasks.
void BM_ListCommonTag(benchmark::State& s) { listPage(s, {.tag = "TAG7"}); }
// With 10 matches the page of 25 can't be filled.
void BM_ListRareTag(benchmark::State& s) { listPage(s, {.tag = "rare"}); }
// Starred means a multiple of 50 and tag0 a multiple of 20, so both hold for multiples of 100:
// 1,000 tasks.
void BM_ListStarredCommonTag(benchmark::State& s) {
    listPage(s, {.starredOnly = true, .tag = "tag0"});
}

void BM_TagSummary(benchmark::State& state) {
    auto& l = lib();
    for (auto _ : state)
        benchmark::DoNotOptimize(l.repo->ListTags(bench::kBenchKey));
}

void BM_CleanupDryRun(benchmark::State& state) {
    auto& l = lib();
    // The dry run keeps the files and rows, so each iteration sees the same candidates.
    const library::CleanupRequest req{.olderThanDays = 30, .keepBytes = 0, .dryRun = true};
    for (auto _ : state) {
        auto r = library::cleanUp(*l.repo, l.folders, bench::kBenchKey, req, nowUtc());
        // Starred tasks are expected to be spared: 100,000 less 2,000 leaves 98,000.
        if (!r || r->count != kTasks - kTasks / 50)
            state.SkipWithError("unexpected count");
        benchmark::DoNotOptimize(r);
    }
}

BENCHMARK(BM_ListStarred)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListCommonTag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListRareTag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListStarredCommonTag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TagSummary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanupDryRun)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
