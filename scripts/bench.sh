#!/usr/bin/env bash
# Builds the benchmarks of bench/ in the release tree and runs them. For the repository it then
# times the sqlite3 shell running the same statements on the same database and prints both, with
# their ratio.
# Usage: scripts/bench.sh [extra Google Benchmark flags for repository_bench...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=$(cd "$root/bench" && ls *_bench.cpp | sed 's/\.cpp$//')
# shellcheck disable=SC2086
cmake --build "$root/build-release" -j"$(nproc)" --target $targets

for t in $targets; do
    [ "$t" = repository_bench ] || "$root/build-release/bench/$t"
done

db="$root/build-release/bench/repository_bench.db"
out=$(mktemp)
trap 'rm -f "$out" "$out".sql' EXIT
REELVANE_BENCH_DB="$db" "$root/build-release/bench/repository_bench" "$@" | tee "$out"

command -v sqlite3 >/dev/null || { echo "sqlite3 shell not installed: no reference figures"; exit 0; }

# The repository's statements, with the key written in. Keep them in step with
# src/repository/task_list.cpp.
cols() { local a=$1; shift; local IFS=,; set -- "${@/#/$a.}"; echo "$*"; }
task_cols=$(cols t id external_task_id api_key provider_id model_id prompt duration aspect_ratio image_urls \
    local_image_urls watermark thumbnail private style status progress poll_count last_poll_at video_url \
    thumbnail_url expires_at download_status local_video_path local_thumb_path downloaded_at error_message \
    error_code created_at updated_at completed_at)
provider_cols=$(cols p id name display_name description type enabled config created_at updated_at)
model_cols=$(cols m id provider_id name display_name description is_default config created_at updated_at)
key="'bench-key'"
list_count="SELECT coalesce(sum(t.n), 0) FROM task_counts t WHERE t.api_key = $key;"
list_page="SELECT $task_cols, $provider_cols, $model_cols FROM tasks t LEFT JOIN providers p ON p.id = t.provider_id \
LEFT JOIN models m ON m.id = t.model_id WHERE t.api_key = $key ORDER BY t.created_at DESC LIMIT 25 OFFSET 0;"
stats="SELECT t.status, t.download_status, sum(t.n) FROM task_counts t WHERE t.api_key = $key \
GROUP BY t.status, t.download_status;"

echo
echo "Query plans:"
for q in "$list_count" "$list_page" "$stats"; do
    sqlite3 "$db" "EXPLAIN QUERY PLAN $q" | sed 's/^/  /'
done

# Milliseconds per run of `statements`: the shell running them `n` times, less the same shell
# running a trivial statement as often; the median of five rounds.
reps=200
per_run() {
    local statements=$1 rounds=()
    for _ in 1 2 3 4 5; do
        local t=()
        for body in "$statements" "SELECT 1;"; do
            {
                echo ".output /dev/null"
                echo "PRAGMA cache_size=10000;"
                for _ in $(seq $reps); do echo "$body"; done
            } >"$out.sql"
            local start=$(date +%s%N)
            sqlite3 "$db" <"$out.sql" >/dev/null
            t+=($(($(date +%s%N) - start)))
        done
        rounds+=($(((t[0] - t[1]) / reps)))
    done
    printf '%s\n' "${rounds[@]}" | sort -n | sed -n 3p | awk '{ printf "%.3f", $1 / 1e6 }'
}

shell_list=$(per_run "$list_count $list_page")
shell_stats=$(per_run "$stats")
repo_list=$(sed -n 's/^p50 List25 \([0-9.]*\) ms$/\1/p' "$out")
repo_stats=$(sed -n 's/^p50 GetStatsByAPIKey \([0-9.]*\) ms$/\1/p' "$out")

echo
printf '%-34s %12s %14s %8s\n' "" "repository" "sqlite3 shell" "ratio"
printf '%-34s %9s ms %11s ms %8s\n' "List of 25 (count + page, p50)" "$repo_list" "$shell_list" \
    "$(awk -v a="$repo_list" -v b="$shell_list" 'BEGIN { printf "%.2f", a / b }')"
printf '%-34s %9s ms %11s ms %8s\n' "GetStatsByAPIKey (p50)" "$repo_stats" "$shell_stats" \
    "$(awk -v a="$repo_stats" -v b="$shell_stats" 'BEGIN { printf "%.2f", a / b }')"
echo "Budgets: List < 10 ms, stats < 30 ms, each within 1.5x of the shell."
