#!/usr/bin/env bash
# Memory and start time of the desktop program: a copy of reelvane in an empty folder, started N
# times on a virtual display (xvfb-run, own session bus). For each start: the time from exec to
# the dashboard's first contentful paint, then, once the dashboard has settled, the proportional
# memory (PSS) of the whole process tree: the program and WebKit's web and network processes.
# Usage: scripts/bench-desktop.sh [starts] [settle seconds]
# BENCH_BUILD_DIR chooses the release build folder (default build-release). Extra environment
# (for example WEBKIT_DISABLE_COMPOSITING_MODE=1 or JSC_useJIT=false) is passed to the program,
# which makes comparing WebKit settings a matter of one variable.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build-release}"
starts=${1:-5}
settle=${2:-5}

if [ "${1:-}" != "--inner" ]; then
    "$root/scripts/install-deps.sh"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target reelvane >/dev/null
    exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
        bash "$0" --inner "$build" "$starts" "$settle"
fi
build=$2 starts=$3 settle=$4

work=$(mktemp -d)
pid=""
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/probe.js" <<'JS'
const until = async (cond, ms) => {
  const end = Date.now() + ms;
  while (Date.now() < end) { const v = cond(); if (v) return v; await new Promise((r) => setTimeout(r, 20)); }
  return null;
};
const fcp = await until(() => performance.getEntriesByName("first-contentful-paint")[0], 10000);
return { paintAt: fcp ? performance.timeOrigin + fcp.startTime : null };
JS

# shellcheck source=lib/process-memory.sh
source "$root/scripts/lib/process-memory.sh"

port=18280
while (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do port=$((port + 1)); done

printf '%-4s %10s %10s %10s %10s %10s\n' run paint_ms pss_MB main_MB web_MB network_MB
paints=() totals=()
for i in $(seq "$starts"); do
    dir="$work/run$i"
    mkdir -p "$dir"
    cp "$build/reelvane" "$dir/"
    printf 'server_port: %s\nupdate:\n    enabled: false\n' "$port" >"$dir/config.yaml"
    t0=$(date +%s%3N)
    REELVANE_TEST_PAGE_SCRIPT="$work/probe.js" "$dir/reelvane" >"$dir/out" 2>/dev/null &
    pid=$!
    for _ in $(seq 300); do grep -q '^REELVANE_TEST_' "$dir/out" && break; sleep 0.1; done
    paintAt=$(sed -n 's/^REELVANE_TEST_RESULT .*"paintAt":\([0-9.]*\).*/\1/p' "$dir/out")
    paint=$([ -n "$paintAt" ] && awk -v a="$paintAt" -v b="$t0" 'BEGIN{printf "%d", a-b}' || echo "?")
    sleep "$settle"
    read -r main web net total < <(window_pss_kb "$pid")
    printf '%-4s %10s %10d %10d %10d %10d\n' "$i" "$paint" $((total / 1024)) $((main / 1024)) \
        $((web / 1024)) $((net / 1024))
    paints+=("$paint") totals+=("$((total / 1024))")
    kill -TERM "$pid"
    wait "$pid" || true
    pid=""
done
median() { printf '%s\n' "$@" | grep -v '?' | sort -n | awk '{a[NR]=$1} END{print (NR ? a[int((NR+1)/2)] : "?")}'; }
echo "median: first paint $(median "${paints[@]}") ms (budget 1000), PSS $(median "${totals[@]}") MB (budget 160)"
