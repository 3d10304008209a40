// Fills the database of a real installation with the 100,000 benchmark tasks, for measuring the
// local API over HTTP (scripts/bench-api.sh, scripts/bench-backlog.sh). The server must have
// created the database (and its provider catalogue) first and must not be running. With
// <in flight>, that many of the tasks are left waiting for their gateway (processing, with an
// external id), as after a stop in the middle of a busy day.
// Usage: api_seed <data.db> [in flight]

#include "seed_tasks.h"

#include "database/sqlite.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace reelvane;

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <data.db> [in flight]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const long inFlight = argc == 3 ? std::atol(argv[2]) : 0;
    auto db = database::Database::open(path);
    if (!db) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), db.error().text.c_str());
        return 1;
    }
    auto conn = (*db)->connect();
    auto st = conn.transaction([&]() -> Status {
        auto models = bench::storedDefaultModels(conn);
        if (!models)
            return fail(models.error());
        if (models->empty())
            return fail("the database holds no providers: start the server once first");
        if (auto seeded = bench::seedTasks(conn, *models); !seeded || inFlight <= 0)
            return seeded;
        auto st = conn.prepare(
            "UPDATE tasks SET status = 'processing', progress = 40, completed_at = NULL, "
            "external_task_id = coalesce(external_task_id, 'run-' || rowid) WHERE rowid IN "
            "(SELECT rowid FROM tasks WHERE status NOT IN ('submitted', 'processing') "
            "ORDER BY rowid LIMIT max(0, ? - (SELECT count(*) FROM tasks WHERE status IN "
            "('submitted', 'processing'))))");
        if (!st)
            return fail(st.error());
        st->bindInt(1, inFlight);
        return st->run();
    });
    if (!st) {
        std::fprintf(stderr, "seed: %s\n", st.error().text.c_str());
        return 1;
    }
    std::printf("%d tasks of %s in %s\n", bench::kTaskCount, std::string(bench::kBenchKey).c_str(),
                path.c_str());
    return 0;
}
