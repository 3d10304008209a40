#!/usr/bin/env bash
# The local API of a real reelvane-server whose database holds 100,000 tasks of one key:
#  1. p50/p99 of GET /api/tasks?limit=25 and GET /api/stats on one keep-alive connection;
#  2. a read-mostly mix on 64 connections (bench/api_mixed.lua) with a share of submissions that
#     mock-gateway accepts, so the server also polls and downloads in the background; the
#     server's VmRSS is sampled every 10 s;
#  3. the same two GETs once more while the mix runs.
# Installs wrk and sqlite3 when missing; the build needs the project's dependencies
# (scripts/install-deps.sh).
# Usage: scripts/bench-api.sh [seconds of mixed load, default 600]
# BENCH_BUILD_DIR chooses the release build folder (default build-release); BENCH_KEEP=1 keeps the
# program folder (database, logs, raw wrk output), which is also kept when a run fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build-release}"
mixed_secs=${1:-600}
latency_secs=20
connections=64
key=bench-key
list_path="/api/tasks?limit=25"
stats_path="/api/stats"
list_budget=12
stats_budget=35

missing=()
command -v wrk >/dev/null || missing+=(wrk)
command -v sqlite3 >/dev/null || missing+=(sqlite3)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target reelvane-server mock-gateway api_seed

dir=$(mktemp -d "${TMPDIR:-/tmp}/reelvane-bench-api.XXXXXX")
server_pid="" mock_pid="" sampler_pid="" mixed_pid=""

stop_server() {
    [ -n "$server_pid" ] || return 0
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
}

cleanup() {
    local rc=$?
    [ -z "$sampler_pid" ] || kill "$sampler_pid" 2>/dev/null || true
    [ -z "$mixed_pid" ] || kill "$mixed_pid" 2>/dev/null || true
    stop_server
    if [ -n "$mock_pid" ]; then
        kill -TERM "$mock_pid" 2>/dev/null || true
        wait "$mock_pid" 2>/dev/null || true
    fi
    if [ "$rc" -ne 0 ] || [ "${BENCH_KEEP:-0}" = 1 ]; then
        echo "program folder kept: $dir"
    else
        rm -rf "$dir"
    fi
}
trap cleanup EXIT

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

free_port() {
    local p
    for _ in $(seq 100); do
        p=$((20000 + RANDOM % 30000))
        listening "$p" || { echo "$p"; return 0; }
    done
    echo "no free port found" >&2
    return 1
}

start_server() {
    (cd "$dir" && exec ./reelvane-server >>"$dir/server.out" 2>>"$dir/server.err") &
    server_pid=$!
    for _ in $(seq 200); do
        listening "$port" && return 0
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "reelvane-server did not start; its stderr:" >&2
    cat "$dir/server.err" >&2
    return 1
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

# Milliseconds from a wrk figure such as 812.00us, 8.12ms or 1.02s.
to_ms() {
    awk -v v="$1" 'BEGIN {
        n = v + 0; u = v; sub(/^[0-9.]+/, "", u)
        if (u == "us") n /= 1000; else if (u == "s") n *= 1000; else if (u == "m") n *= 60000
        printf "%.2f", n }'
}

# One keep-alive connection asking for `path` for `secs` seconds; sets p50, p99, reqs and bad.
measure() {
    local out="$dir/latency-$1.txt" path=$2 secs=$3
    wrk -t1 -c1 -d"${secs}s" --latency -H "X-API-Key: $key" "http://127.0.0.1:$port$path" >"$out"
    p50=$(to_ms "$(awk '$1 == "50%" { print $2 }' "$out")")
    p99=$(to_ms "$(awk '$1 == "99%" { print $2 }' "$out")")
    reqs=$(awk '/requests in/ { print $1 }' "$out")
    bad=$(awk '/Non-2xx/ { s += $NF }
        /Socket errors/ { for (i = 3; i <= NF; i += 2) s += $(i + 1) }
        END { print s + 0 }' "$out")
}

verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b ? "ok" : "OVER BUDGET") }'; }

# The program folder of a fresh installation, pointed at mock-gateway on a free port.
cp "$build/reelvane-server" "$dir/"
"$build/tools/mock-gateway/mock-gateway" --quiet >"$dir/mock.out" 2>"$dir/mock.err" &
mock_pid=$!
for _ in $(seq 100); do
    grep -q '^image_hosting:' "$dir/mock.out" 2>/dev/null && grep -q 'url:' "$dir/mock.out" && break
    sleep 0.1
done
port=$(free_port)
{
    echo "server_port: $port"
    grep -v '^#' "$dir/mock.out"
} >"$dir/config.yaml"

echo "== Seeding $dir/data.db"
# The first start creates the database and its provider catalogue; the tasks go in while the
# server is stopped.
start_server
stop_server
"$build/bench/api_seed" "$dir/data.db"
sqlite3 "$dir/data.db" "SELECT id FROM tasks ORDER BY random() LIMIT 5000" >"$dir/ids.txt"
head -c 65536 /dev/urandom >"$dir/data/videos/bench.mp4"
start_server
echo "server pid $server_pid on port $port"
# Let the burst of polls and downloads that resumes unfinished tasks after a start go by.
sleep 10

echo "== Latency on one connection, ${latency_secs}s each (load before: $(load))"
measure list "$list_path" "$latency_secs"
list_p50=$p50 list_p99=$p99 list_reqs=$reqs list_bad=$bad
measure stats "$stats_path" "$latency_secs"
stats_p50=$p50 stats_p99=$p99 stats_reqs=$reqs stats_bad=$bad
load_latency=$(load)
echo "list  p50 $list_p50 ms  p99 $list_p99 ms  ($list_reqs requests)"
echo "stats p50 $stats_p50 ms  p99 $stats_p99 ms  ($stats_reqs requests)"

echo "== Mixed load: $connections connections for ${mixed_secs}s (load before: $(load))"
samples=$((mixed_secs / 10 + 1))
(
    for i in $(seq "$samples"); do
        [ "$i" -eq 1 ] || sleep 10
        echo "$(((i - 1) * 10)) $(awk '/^VmRSS/ { print $2 }' "/proc/$server_pid/status") $(load)"
    done
) >"$dir/rss.txt" &
sampler_pid=$!
cpu_before=$(awk '{ print $14 + $15 }' "/proc/$server_pid/stat")
access_before=$(wc -l <"$dir/server.out")
wrk -t"$connections" -c"$connections" -d"${mixed_secs}s" --timeout 2s \
    -s "$root/bench/api_mixed.lua" "http://127.0.0.1:$port" -- "$dir/ids.txt" "$key" \
    >"$dir/mixed.txt" &
mixed_pid=$!
# The two GETs again, in the middle of the mix.
during=$((mixed_secs / 4 < latency_secs ? mixed_secs / 4 : latency_secs))
sleep $((mixed_secs / 2 - during))
measure list-during-mix "$list_path" "$during"
dlist_p50=$p50 dlist_p99=$p99 dlist_reqs=$reqs dlist_bad=$bad
measure stats-during-mix "$stats_path" "$during"
dstats_p50=$p50 dstats_p99=$p99 dstats_reqs=$reqs dstats_bad=$bad
wait "$mixed_pid"
mixed_pid=""
wait "$sampler_pid" || true
sampler_pid=""
cpu_after=$(awk '{ print $14 + $15 }' "/proc/$server_pid/stat")
sed -n '/^Running/,$p' "$dir/mixed.txt"
stop_server

# Server-side time per route during the mix, from the access lines on its standard output.
echo
echo "Server-side time per route during the mix (ms):"
printf '  %-30s %8s %8s %8s %8s  %s\n' route count p50 p99 max statuses
tail -n +"$((access_before + 1))" "$dir/server.out" | awk -F' [|] ' 'NF >= 5 {
        split($5, r, " "); path = r[2]
        gsub(/\/api\/tasks\/[0-9a-f-]+$/, "/api/tasks/:id", path)
        gsub(/\/videos\/.*/, "/videos/*", path)
        ms = $3; sub(/ms$/, "", ms); gsub(/ /, "", ms)
        print r[1] " " path, ms + 0, $2 + 0 }' | sort -k1,2 -k3,3n | awk '
    function flush() {
        if (n == 0) return
        codes = ""
        for (c in st) codes = codes c "x" st[c] " "
        i99 = int(n * 0.99) + 1
        if (i99 > n) i99 = n
        printf "  %-30s %8d %8.2f %8.2f %8.2f  %s\n", route, n, v[int(n * 0.5) + 1], v[i99],
            v[n], codes
        n = 0; delete v; delete st
    }
    { r = $1 " " $2; if (r != route) { flush(); route = r } v[++n] = $3; st[$4]++ }
    END { flush() }'

read -r rss_first rss_max rss_last rss_mid load_max < <(awk '
    NR == 1 { first = $2 }
    { last = $2; if ($2 > max) max = $2; if ($3 > lmax) lmax = $3; rss[NR] = $2 }
    END { print first, max, last, rss[int((NR + 1) / 2)], lmax }' "$dir/rss.txt")
read -r m_reqs m_secs m_connect m_read m_write m_timeout m_status m_bad < <(
    sed -n 's/^mixed //p' "$dir/mixed.txt" | head -1 | tr ' ' '\n' | cut -d= -f2 | tr '\n' ' '
    echo)
m_rate=$(awk -v n="$m_reqs" -v s="$m_secs" 'BEGIN { printf "%.1f", n / s }')
m_errors=$((m_connect + m_read + m_write + m_timeout + m_status + m_bad))
log_errors=$(grep -c 'level=ERROR' "$dir/reelvane.log" || true)
log_warns=$(grep -c 'level=WARN' "$dir/reelvane.log" || true)
stderr_lines=$(wc -l <"$dir/server.err")
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }

echo
echo "== Summary"
printf '%-26s %10s %10s %16s %16s %8s\n' "" "p50 ms" "p99 ms" "p50 during mix" "p99 during mix" "budget"
printf '%-26s %10s %10s %16s %16s %8s  %s\n' "GET $list_path" "$list_p50" "$list_p99" \
    "$dlist_p50" "$dlist_p99" "< $list_budget" "$(verdict "$list_p50" "$list_budget")"
printf '%-26s %10s %10s %16s %16s %8s  %s\n' "GET $stats_path" "$stats_p50" "$stats_p99" \
    "$dstats_p50" "$dstats_p99" "< $stats_budget" "$(verdict "$stats_p50" "$stats_budget")"
echo "Errors of the single-connection runs: $((list_bad + stats_bad + dlist_bad + dstats_bad))"
echo "Mixed load: $m_reqs requests in ${m_secs}s = $m_rate req/s on $connections connections;" \
    "socket errors connect $m_connect, read $m_read, write $m_write, timeout $m_timeout;" \
    "non-2xx/3xx $m_status (per route: $m_bad)"
echo "Server CPU during the mix: $(((cpu_after - cpu_before) / $(getconf CLK_TCK))) s"
echo "Server VmRSS: first $(mib "$rss_first"), max $(mib "$rss_max"), last $(mib "$rss_last");" \
    "second half growth $(mib $((rss_last - rss_mid)))"
echo "Load average: during latency runs $load_latency; highest 1-min during the mix $load_max;" \
    "now $(load)"
echo "Server: $log_errors ERROR and $log_warns WARN lines in reelvane.log, $stderr_lines lines on stderr"
if [ "$log_errors" -gt 0 ] || [ "$log_warns" -gt 0 ]; then
    # Grouped with ids and numbers blanked out.
    grep -E 'level=(ERROR|WARN)' "$dir/reelvane.log" | sed -E 's/^time=[^ ]+ //' |
        sed -E 's/([A-Za-z]*[Ii][Dd])=[^ ]+/\1=…/g; s/\b[0-9]+\b/N/g' | cut -c1-160 |
        sort | uniq -c | sort -rn | head -10 || true
fi
if [ "$m_errors" -eq 0 ] && [ "$(verdict "$list_p50" "$list_budget")" = ok ] &&
    [ "$(verdict "$stats_p50" "$stats_budget")" = ok ]; then
    echo "Result: within the budgets, no errors"
else
    echo "Result: FAILED ($m_errors errors in the mixed load, or a p50 over its budget)"
    exit 1
fi
