#!/usr/bin/env bash
# The task list, the statistics and the prompt search in the repository over 100,000 and over
# 1,000,000 tasks of one key: p50 of each, against the budgets. Builds only repository_bench in the
# release tree and runs it at low priority. Each database is built on the first run (the million
# in one transaction, a few minutes) and kept in the build folder for later runs.
# Usage: scripts/bench-search.sh [task counts..., default "100000 1000000"]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100000 1000000)

REELVANE_BUILD_TARGETS=repository_bench bash "$root/scripts/build.sh" build-release Release
bench="$root/build-release/bench/repository_bench"

for n in "${counts[@]}"; do
    echo "== $n tasks"
    REELVANE_BENCH_TASKS=$n REELVANE_BENCH_DB="$root/build-release/bench/search_bench_$n.db" \
        nice -n 10 "$bench"
done

echo
echo "Budgets: 100,000 tasks: search < 20 ms (one and two characters < 10 ms); 1,000,000 tasks:"
echo "List25 < 15 ms, stats < 10 ms, search of any length < 50 ms (p50); the search index <= 2x the prompts."
