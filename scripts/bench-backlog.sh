#!/usr/bin/env bash
# A start with a backlog: a real reelvane-server whose database holds 100,000 tasks of one key,
# 50,000 of them waiting for their gateway (mock-gateway, which knows none of them), is started
# and asked for the statistics, the task list and one task once a second for a minute. Prints
# the time of the first answer, the slowest answer from 5 s on and how many of the in-flight
# tasks were polled within two poll intervals.
# Usage: scripts/bench-backlog.sh [seconds, default 60] [in flight, default 50000]
# BENCH_BUILD_DIR chooses the release build folder (default build-release); BENCH_SERVER runs
# another reelvane-server executable (an older build, say) on the same database; BENCH_KEEP=1
# keeps the program folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build-release}"
secs=${1:-60}
in_flight=${2:-50000}
key=bench-key
interval=30

command -v sqlite3 >/dev/null || {
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends sqlite3
}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j6 --target reelvane-server mock-gateway api_seed >/dev/null
server="${BENCH_SERVER:-$build/reelvane-server}"

dir=$(mktemp -d "${TMPDIR:-/tmp}/reelvane-bench-backlog.XXXXXX")
server_pid="" mock_pid=""
cleanup() {
    local rc=$?
    [ -z "$server_pid" ] || { kill -TERM "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; } || true
    [ -z "$mock_pid" ] || { kill -TERM "$mock_pid" 2>/dev/null; wait "$mock_pid" 2>/dev/null; } || true
    if [ "$rc" -ne 0 ] || [ "${BENCH_KEEP:-0}" = 1 ]; then echo "program folder kept: $dir"; else rm -rf "$dir"; fi
}
trap cleanup EXIT

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=$((20000 + RANDOM % 30000))
while listening "$port"; do port=$((20000 + RANDOM % 30000)); done

cp "$server" "$dir/reelvane-server"
"$build/tools/mock-gateway/mock-gateway" --quiet >"$dir/mock.out" 2>"$dir/mock.err" &
mock_pid=$!
for _ in $(seq 100); do
    grep -q '^image_hosting:' "$dir/mock.out" 2>/dev/null && grep -q 'url:' "$dir/mock.out" && break
    sleep 0.1
done
{
    echo "server_port: $port"
    echo "poll_interval_sec: $interval"
    grep -v '^#' "$dir/mock.out"
} >"$dir/config.yaml"

start_server() {
    (cd "$dir" && exec ./reelvane-server >>"$dir/server.out" 2>>"$dir/server.err") &
    server_pid=$!
}

# The first start creates the database; the tasks go in while the server is stopped.
start_server
until listening "$port"; do sleep 0.05; done
kill -TERM "$server_pid"; wait "$server_pid" || true; server_pid=""
"$build/bench/api_seed" "$dir/data.db" "$in_flight" >/dev/null
id=$(sqlite3 "$dir/data.db" "SELECT id FROM tasks ORDER BY rowid DESC LIMIT 1")
flight=$(sqlite3 "$dir/data.db" \
    "SELECT count(*) FROM tasks WHERE status IN ('submitted','processing') AND external_task_id IS NOT NULL")
echo "== $(sqlite3 "$dir/data.db" "SELECT count(*) FROM tasks") tasks, $flight in flight;" \
    "poll interval ${interval} s; load $(cut -d' ' -f1-3 /proc/loadavg)"

ask() { # path -> "status seconds"
    curl -s -o /dev/null -w '%{http_code} %{time_total}\n' -H "X-API-Key: $key" \
        "http://127.0.0.1:$port$1" || echo "000 0"
}

t0=$(date +%s%N)
start_server
until listening "$port"; do sleep 0.002; done
read -r code first < <(ask /api/stats)
up=$((($(date +%s%N) - t0) / 1000000))
echo "listening after $up ms; first statistics answer $code in $(awk -v s="$first" 'BEGIN { printf "%.1f", s * 1000 }') ms"

samples="$dir/samples.txt"
: >"$samples"
for s in $(seq 1 "$secs"); do
    next=$((t0 + s * 1000000000))
    while [ "$(date +%s%N)" -lt "$next" ]; do sleep 0.01; done
    line="$s"
    for path in /api/stats "/api/tasks?limit=25" "/api/tasks/$id"; do
        read -r code took < <(ask "$path")
        line="$line $code $took"
    done
    echo "$line" >>"$samples"
done
kill -TERM "$server_pid"; wait "$server_pid" || true; server_pid=""

echo "second  stats ms  list ms  task ms (every 5th second; status other than 200 shown)"
awk '$1 % 5 == 0 || $1 <= 5 {
        printf "%6d %9.1f %8.1f %8.1f", $1, $3 * 1000, $5 * 1000, $7 * 1000
        if ($2 != 200 || $4 != 200 || $6 != 200) printf "  (%s %s %s)", $2, $4, $6
        printf "\n" }' "$samples"
awk -v first="$first" '
    { for (i = 2; i <= 6; i += 2) { if ($i != 200) bad++; ms = $(i + 1) * 1000
        if ($1 >= 5 && ms > late) late = ms; if (ms > all) all = ms } }
    END { printf "slowest answer from 5 s on: %.1f ms (budget 50 ms); slowest overall %.1f ms;" \
                 " first %.1f ms (budget 200 ms); non-200 answers: %d\n", late, all, first * 1000, bad }' \
    "$samples"

# Polled: written by a poll since the start, or named by a failed poll in the log.
started=$(date -u -d "@$((t0 / 1000000000))" '+%Y-%m-%d %H:%M:%S')
written=$(sqlite3 "$dir/data.db" "SELECT count(*) FROM tasks WHERE external_task_id IS NOT NULL
    AND julianday(last_poll_at) >= julianday('$started')")
failed=$(grep -F 'msg=轮询失败' "$dir/reelvane.log" | grep -o 'taskId=[^ ]*' | sort -u | wc -l || true)
echo "in-flight tasks polled within ${secs} s: written $written, failed polls for $failed distinct" \
    "tasks; together $((written + failed)) of $flight"
echo "load now $(cut -d' ' -f1-3 /proc/loadavg)"
