#!/usr/bin/env bash
# Budgets of the pages built into reelvane-server (release build), against the mock gateway:
#  1. JavaScript loaded by each route, gzip bytes (budget 200 KB);
#  2. first contentful paint of each route in headless Chromium, cold cache (budget 250 ms): a new
#     tab with the HTTP cache emptied, and for reference a new browser context; once with no key
#     stored and an empty database, once with a key stored and 1,000 tasks of it in the database;
#  3. the tasks page showing 100 of those tasks, decoration on, while 20 live updates a second
#     arrive for 30 s, three times: no long task over 50 ms; and 20 updates a second to five of
#     its cards draw no other card again;
#  4. the gallery with 10,000 finished and downloaded works of one key, each with a thumbnail of
#     its own: the first tile drawn after navigation, cold cache, in a new tab (budget 500 ms, median
#     and worst of the paint runs); scrolled top to bottom with the wheel until the oldest work is
#     drawn, no long task over 50 ms; the route's JavaScript, gzip (budget 200 KB);
#  5. resident memory of reelvane-server idling in an empty folder (budget 25 MB).
# Usage: scripts/bench-pages.sh [idle seconds, default 10]
# BENCH_BUILD_DIR chooses the release build folder (default build-release); BENCH_FCP_RUNS and
# BENCH_UPDATE_SECONDS and BENCH_UPDATE_RUNS change the number of paint runs (5), the length of
# the update stream (30) and its number of runs (3); BENCH_GALLERY_TASKS the gallery's works
# (10000); BENCH_PARTS picks some of js,fcp,updates,gallery (BENCH_PARTS=gallery runs it alone).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build-release}"
idle=${1:-10}
"$root/scripts/install-deps.sh"
REELVANE_BUILD_TARGETS="reelvane-server mock-gateway" "$root/scripts/build.sh" \
    "${build#"$root/"}" Release >/dev/null
(cd "$root/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error)

status=0
(cd "$root/tests/e2e" && REELVANE_E2E_SERVER="$build/reelvane-server" \
    REELVANE_E2E_MOCK="$build/tools/mock-gateway/mock-gateway" node bench/pages-bench.mjs) ||
    status=1

echo "== Idle memory of reelvane-server with the pages embedded, after ${idle}s, budget 25 MB"
work=$(mktemp -d)
pid=""
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
echo "server_port: $port" >"$work/config.yaml"
cp "$build/reelvane-server" "$work/"
(cd "$work" && exec ./reelvane-server >/dev/null 2>&1) &
pid=$!
for _ in $(seq 100); do
    curl -fs "http://127.0.0.1:$port/healthz" >/dev/null && break
    sleep 0.1
done
# One visit of each page, as the window would make, then idle.
for route in / /create /batch /tasks; do
    curl -fs -H 'Accept-Encoding: br' "http://127.0.0.1:$port$route" >/dev/null
done
sleep "$idle"
rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
size=$(stat -c %s "$build/reelvane-server")
verdict=ok
[ "$rss" -lt $((25 * 1024)) ] || { verdict="OVER BUDGET"; status=1; }
awk -v r="$rss" -v s="$size" -v v="$verdict" \
    'BEGIN { printf "VmRSS %.1f MiB (executable %.1f MiB)  %s\n", r / 1024, s / 1048576, v }'
exit $status
