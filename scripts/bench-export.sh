#!/usr/bin/env bash
# The CSV report of a large database through a real reelvane-server: the time to its first byte,
# its throughput and the growth of the server's resident memory while it is sent, then the same
# for a reader that takes 1 MB/s and leaves after 10 s.
# Usage: scripts/bench-export.sh [tasks, default 1000000]
# The database is built by repository_bench on its first run and kept in the build folder.
# BENCH_BUILD_DIR chooses the release build folder (default build-release); BENCH_SERVER runs
# another reelvane-server executable on the same database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build-release}"
count=${1:-1000000}
key=bench-key
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j6 --target reelvane-server repository_bench >/dev/null
server="${BENCH_SERVER:-$build/reelvane-server}"
db="$build/bench/search_bench_$count.db"
REELVANE_BENCH_TASKS=$count REELVANE_BENCH_DB="$db" "$build/bench/repository_bench" \
    --benchmark_filter=GetStatsByAPIKey --benchmark_min_time=0.01 >/dev/null

dir=$(mktemp -d "${TMPDIR:-/tmp}/reelvane-bench-export.XXXXXX")
pid=""
cleanup() {
    [ -z "$pid" ] || { kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; } || true
    rm -rf "$dir"
}
trap cleanup EXIT
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=$((20000 + RANDOM % 30000))
while listening "$port"; do port=$((20000 + RANDOM % 30000)); done
cp "$server" "$dir/reelvane-server"
cp "$db" "$dir/data.db"
# Nothing left to poll or download: the start-up recovery would otherwise queue a third of the
# tasks while the report is measured.
command -v sqlite3 >/dev/null || { apt-get update -qq && apt-get install -y -qq sqlite3 >/dev/null; }
sqlite3 "$dir/data.db" "UPDATE tasks SET status = 'failed' WHERE status IN ('pending',
    'submitted', 'processing'); UPDATE tasks SET download_status = 'completed'
    WHERE download_status IN ('pending', 'downloading')"
echo "server_port: $port" >"$dir/config.yaml"
(cd "$dir" && exec ./reelvane-server >"$dir/server.out" 2>"$dir/server.err") &
pid=$!
until listening "$port"; do sleep 0.05; done
sleep 2
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }

# Runs curl with `$@` while sampling the server's VmRSS; prints the curl figures and the peak.
measure() {
    local base peak out
    base=$(rss)
    peak=$base
    curl -s -o /dev/null -H "X-API-Key: $key" \
        -w '%{http_code} %{time_starttransfer} %{time_total} %{size_download}\n' "$@" \
        "http://127.0.0.1:$port/api/tasks/export.csv" >"$dir/curl.txt" || true &
    local curl_pid=$!
    while kill -0 "$curl_pid" 2>/dev/null; do
        now=$(rss)
        [ "$now" -le "$peak" ] || peak=$now
        sleep 0.1
    done
    wait "$curl_pid" || true
    echo "$(cat "$dir/curl.txt") $base $peak"
}

echo "== $count tasks; load $(cut -d' ' -f1-3 /proc/loadavg)"
read -r code first total bytes base peak < <(measure)
awk -v c="$code" -v f="$first" -v t="$total" -v b="$bytes" -v r0="$base" -v r1="$peak" -v n="$count" 'BEGIN {
    printf "whole report: status %s, %.1f MB in %.2f s (%.1f MB/s, %.0f rows/s); first byte %.1f ms" \
           " (budget 100 ms)\n", c, b / 1e6, t, b / 1e6 / t, n / t, f * 1000
    printf "server VmRSS %.1f MB before, peak %.1f MB: growth %.1f MB (budget 32 MB)\n",
           r0 / 1024, r1 / 1024, (r1 - r0) / 1024 }'
read -r code first total bytes base peak < <(measure --limit-rate 1M --max-time 10)
awk -v f="$first" -v b="$bytes" -v r0="$base" -v r1="$peak" 'BEGIN {
    printf "reader at 1 MB/s leaving after 10 s: %.1f MB read, first byte %.1f ms, VmRSS growth %.1f MB\n",
           b / 1e6, f * 1000, (r1 - r0) / 1024 }'
sleep 2
echo "server VmRSS 2 s after the slow reader left: $(awk -v r="$(rss)" 'BEGIN { printf "%.1f", r / 1024 }') MB;" \
    "server CPU $(awk '{ printf "%.1f", ($14 + $15) / 100 }' "/proc/$pid/stat") s in all"
