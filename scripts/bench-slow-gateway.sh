#!/usr/bin/env bash
# The local API while its gateway is slow: mock-gateway answers every M-channel request after a
# delay (8 s by default) and 300 connections keep submitting tasks; meanwhile the p50/p99 of
# GET /api/tasks?limit=25, GET /settings and GET /api/stats on one keep-alive connection each.
# Budget: p99 < 50 ms for all three.
# Installs wrk when missing; the build needs the project's dependencies (scripts/install-deps.sh).
# Usage: scripts/bench-slow-gateway.sh [gateway delay ms, default 8000] [submitting connections,
# default 300] [seconds per measured route, default 10]
# BENCH_BUILD_DIR chooses the release build folder (default build-release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build-release}"
delay=${1:-8000}
submitters=${2:-300}
secs=${3:-10}
key=bench-key
budget=50

if ! command -v wrk >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends wrk >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target reelvane-server mock-gateway

dir=$(mktemp -d "${TMPDIR:-/tmp}/reelvane-bench-slow.XXXXXX")
server_pid="" mock_pid="" submit_pid=""
cleanup() {
    [ -z "$submit_pid" ] || kill "$submit_pid" 2>/dev/null || true
    [ -z "$server_pid" ] || { kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }
    [ -z "$mock_pid" ] || { kill -TERM "$mock_pid" 2>/dev/null || true; wait "$mock_pid" 2>/dev/null || true; }
    rm -rf "$dir"
}
trap cleanup EXIT

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_port() {
    local p
    for _ in $(seq 100); do
        p=$((20000 + RANDOM % 30000))
        listening "$p" || { echo "$p"; return 0; }
    done
    return 1
}
to_ms() {
    awk -v v="$1" 'BEGIN {
        n = v + 0; u = v; sub(/^[0-9.]+/, "", u)
        if (u == "us") n /= 1000; else if (u == "s") n *= 1000; else if (u == "m") n *= 60000
        printf "%.2f", n }'
}

cp "$build/reelvane-server" "$dir/"
"$build/tools/mock-gateway/mock-gateway" --quiet --fail "m:delay-ms=$delay" \
    >"$dir/mock.out" 2>"$dir/mock.err" &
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
(cd "$dir" && exec ./reelvane-server >"$dir/server.out" 2>"$dir/server.err") &
server_pid=$!
for _ in $(seq 200); do
    listening "$port" && break
    sleep 0.1
done

cat >"$dir/submit.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["X-API-Key"] = "$key"
wrk.body = '{"provider":"sora2m","model":"sora-2","prompt":"bench","duration":10,"aspectRatio":"16:9"}'
LUA
total=$((secs * 3 + 15))
echo "== $submitters connections submitting against a gateway that answers after ${delay} ms"
wrk -t2 -c"$submitters" -d"${total}s" --timeout 60s -s "$dir/submit.lua" \
    "http://127.0.0.1:$port/api/tasks/submit" >"$dir/submit.txt" 2>&1 &
submit_pid=$!
sleep 10 # until every submission connection waits on the gateway

status=0
for path in "/api/tasks?limit=25" "/settings" "/api/stats"; do
    out="$dir/latency.txt"
    wrk -t1 -c1 -d"${secs}s" --latency -H "X-API-Key: $key" "http://127.0.0.1:$port$path" >"$out"
    p50=$(to_ms "$(awk '$1 == "50%" { print $2 }' "$out")")
    p99=$(to_ms "$(awk '$1 == "99%" { print $2 }' "$out")")
    reqs=$(awk '/requests in/ { print $1 }' "$out")
    verdict=$(awk -v a="$p99" -v b="$budget" 'BEGIN { print (a < b ? "ok" : "OVER BUDGET") }')
    [ "$verdict" = ok ] || status=1
    printf '%-22s p50 %8s ms  p99 %8s ms  (%s requests)  %s\n' "$path" "$p50" "$p99" "$reqs" "$verdict"
done
wait "$submit_pid" || true
submit_pid=""
echo "== submissions:"
sed -n '/requests in/p;/Non-2xx/p;/Socket errors/p' "$dir/submit.txt"
exit $status
