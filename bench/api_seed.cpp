// Fills the database of a real installation with the 100,000 benchmark tasks, for measuring the
// local API over HTTP (scripts/bench-api.sh). The server must have created the database (and its
// provider catalogue) first and must not be running.
// Usage: api_seed <data.db>

#include "seed_tasks.h"

#include "database/sqlite.h"

#include <cstdio>
#include <string>

using namespace reelvane;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data.db>\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    auto db = database::Database::open(path);
    if (!db) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), db.error().text.c_str());
        return 1;
    }
    auto conn = (*db)->connect();
    auto st = conn.transaction([&]() -> Status {
        const auto models = TRY(bench::storedDefaultModels(conn));
        if (models.empty())
            return fail("the database holds no providers: start the server once first");
        return bench::seedTasks(conn, models);
    });
    if (!st) {
        std::fprintf(stderr, "seed: %s\n", st.error().text.c_str());
        return 1;
    }
    std::printf("%d tasks of %s in %s\n", bench::kTaskCount, std::string(bench::kBenchKey).c_str(),
                path.c_str());
    return 0;
}
