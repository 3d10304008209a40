#pragma once

// The 100,000 tasks of one key that the benchmarks of the task list and the statistics run over,
// shared by repository_bench (its own database) and api_seed (the database of a real server).

#include "database/sqlite.h"
#include "model/provider.h"
#include "support/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace reelvane::bench {

inline constexpr std::string_view kBenchKey = "bench-key";
inline constexpr int kTaskCount = 100'000;

// Inserts the providers and models of the default settings, as the program does on first start;
// `models` receives every inserted model.
Status seedProviders(database::Connection& conn, std::vector<model::Model>& models);

// The default model of every provider already stored, in the order of the provider names.
Result<std::vector<model::Model>> storedDefaultModels(database::Connection& conn);

// `count` tasks of kBenchKey spread over the given models (one per provider): every status, a
// quarter of the completed tasks not downloaded yet, a new task every 37 seconds. Each prompt names
// one of 37 subjects and one of 41 places, so a search for a subject matches about one task in 37
// and one for a subject at a place about one in 1,517.
Status seedTasks(database::Connection& conn, const std::vector<model::Model>& perProvider,
                 int count = kTaskCount);

// The prompt of the i-th seeded task.
std::string seedPrompt(int i);

} // namespace reelvane::bench
