#!/usr/bin/env bash
# A long run of the desktop program: a copy of reelvane in an empty folder on a virtual display
# (xvfb-run, own session bus), its tasks page open on 100 tasks of a stored key, while the mock
# gateway keeps them running and the program's polls bring 20 task updates a second to the page
# (through its live socket and the window's event bridge). Every sample interval it prints the
# proportional memory (PSS) of each process of the tree and what the page reports: updates seen,
# elements in the document, stalls of its main thread. At the end: each sample against the one at
# 5 minutes (budget +15% for the whole tree) and the stalls over 50 ms in the last 10 minutes
# (budget 0).
# Usage: scripts/bench-soak.sh [minutes, default 120] [sample seconds, default 60]
# BENCH_BUILD_DIR chooses the release build folder (default build-release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build-release}"
minutes=${1:-120}
sample=${2:-60}

if [ "${1:-}" != "--inner" ]; then
    "$root/scripts/install-deps.sh"
    REELVANE_BUILD_TARGETS="reelvane mock-gateway" "$root/scripts/build.sh" \
        "${build#"$root/"}" Release >/dev/null
    exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
        bash "$0" --inner "$build" "$minutes" "$sample"
fi
build=$2 minutes=$3 sample=$4
# shellcheck source=lib/process-memory.sh
source "$root/scripts/lib/process-memory.sh"

tasks=100
# Each poll is queued again the poll interval after it ends, and the queue keeps time in whole
# seconds: 100 tasks polled every 4 s come round every 5 s, 20 updates a second.
poll_seconds=4
key="soak-$RANDOM$RANDOM"

work=$(mktemp -d)
pid="" mock=""
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    [ -z "$mock" ] || kill "$mock" 2>/dev/null || true
    wait 2>/dev/null || true
    [ -n "${BENCH_KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT

# Jobs stay running for the whole soak, their progress creeping on.
polls=$((minutes * 60 / poll_seconds * 5 / 4 + 100))
cp "$build/tools/mock-gateway/mock-gateway" "$work/"
"$work/mock-gateway" --quiet --finish-after-polls "$polls" >"$work/mock.out" 2>/dev/null &
mock=$!
for _ in $(seq 100); do grep -q '^ *url:' "$work/mock.out" 2>/dev/null && break; sleep 0.1; done

port=18380
while (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do port=$((port + 1)); done
dir="$work/program"
mkdir -p "$dir"
cp "$build/reelvane" "$dir/"
{
    printf 'server_port: %s\npoll_interval_sec: %s\nupdate:\n    enabled: false\n' "$port" "$poll_seconds"
    grep -v '^#' "$work/mock.out"
} >"$dir/config.yaml"

# First start: the key goes into the window's storage (kept in the program folder) and the tasks
# are created. The key is read when a page starts, hence the second start.
cat >"$work/store-key.js" <<JS
localStorage.setItem("reelvane-auth", JSON.stringify({ state: { apiKey: "$key" }, version: 0 }));
return { stored: true };
JS
REELVANE_TEST_PAGE_SCRIPT="$work/store-key.js" "$dir/reelvane" >"$work/first.out" 2>/dev/null &
pid=$!
for _ in $(seq 300); do grep -q '^REELVANE_TEST_' "$work/first.out" && break; sleep 0.1; done
grep -q '^REELVANE_TEST_RESULT' "$work/first.out" || { echo "the window did not store the key" >&2; exit 1; }
batch=$(python3 -c "import json; print(json.dumps([{'provider': 'sora2m', 'model': 'sora-2', \
'prompt': f'长时间运行任务 {i + 1}', 'duration': 10, 'aspectRatio': '16:9'} for i in range($tasks)]))")
curl -fsS -o /dev/null -H "X-API-Key: $key" -H 'Content-Type: application/json' \
    -d "$batch" "http://127.0.0.1:$port/api/tasks/batch"
sleep 2 # the storage is written out shortly after the change
kill -TERM "$pid"
wait "$pid" || true
pid=""

# Second start: the page moves to the list of 100 (as the router does, without a reload, so the
# script stays), then reports once per sample interval. A stall is a wait of the main thread
# beyond its timer's interval: the time some task held it.
cat >"$work/soak.js" <<JS
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
history.pushState({ usr: null, key: "soak", idx: (history.state?.idx ?? 0) + 1 }, "", "/tasks?size=$tasks");
dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
const cards = () => document.body.textContent.match(/长时间运行任务 \\d+/g)?.length ?? 0;
for (let i = 0; i < 500 && cards() < $tasks; i++) await sleep(100);
let updates = 0;
addEventListener("reelvane:task_update", () => updates++);
const stalls = [];
const tick = 20;
let last = performance.now();
setInterval(() => {
  const now = performance.now();
  if (now - last - tick > 50) stalls.push(Math.round(now - last - tick));
  last = now;
}, tick);
const longTasks = [];
if (PerformanceObserver.supportedEntryTypes?.includes("longtask"))
  new PerformanceObserver((l) => longTasks.push(...l.getEntries().map((e) => Math.round(e.duration)))).observe({ type: "longtask" });
post("R" + JSON.stringify({ started: true, cards: cards(), decoration: !!document.querySelector(".decor") }));
for (;;) {
  await sleep($sample * 1000);
  post("R" + JSON.stringify({ updates, elements: document.getElementsByTagName("*").length,
    stalls: stalls.splice(0), longTasks: longTasks.splice(0) }));
  updates = 0;
}
JS
REELVANE_TEST_PAGE_SCRIPT="$work/soak.js" "$dir/reelvane" >"$work/soak.out" 2>/dev/null &
pid=$!
for _ in $(seq 600); do grep -q '^REELVANE_TEST_' "$work/soak.out" && break; sleep 0.1; done
started=$(sed -n 's/^REELVANE_TEST_RESULT //p' "$work/soak.out" | head -1)
echo "page: ${started:-no answer} (the tasks page shows 100 tasks when cards is $tasks)"
case "$started" in *"\"cards\":$tasks"*) ;; *) echo "the tasks page did not show the tasks" >&2; exit 1 ;; esac

# "updates elements stalls longest" from a page report (dashes when there is none).
figures() {
    python3 -c 'import json, sys
r = json.loads(sys.argv[1] or "{}")
s = r.get("stalls", []) + r.get("longTasks", [])
print(r.get("updates", "-"), r.get("elements", "-"), len(s), max(s, default=0))' "$1"
}

printf '%-5s %9s %9s %9s %9s %8s %9s %7s %9s\n' min total_MB main_MB web_MB net_MB updates elements stalls longest
series="$work/series"
: >"$series"
reports=1
for i in $(seq $((minutes * 60 / sample))); do
    sleep "$sample"
    kill -0 "$pid" 2>/dev/null || { echo "the program ended" >&2; exit 1; }
    read -r main web net total < <(window_pss_kb "$pid")
    report=$(sed -n 's/^REELVANE_TEST_RESULT //p' "$work/soak.out" | sed -n "$((reports + 1))p")
    [ -z "$report" ] || reports=$((reports + 1))
    read -r updates elements n worst < <(figures "$report")
    at=$(awk -v i="$i" -v s="$sample" 'BEGIN { printf "%g", i * s / 60 }')
    mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
    printf '%-5s %9s %9s %9s %9s %8s %9s %7s %9s\n' "$at" "$(mb "$total")" "$(mb "$main")" \
        "$(mb "$web")" "$(mb "$net")" "$updates" "$elements" "$n" "$worst"
    echo "$at $total $main $web $net $n $worst" >>"$series"
done

echo "== Against the sample at 5 minutes (budget: whole tree within +15% at the end)"
awk '
    { at[NR] = $1; total[NR] = $2; main[NR] = $3; web[NR] = $4; net[NR] = $5; n[NR] = $6; worst[NR] = $7 }
    $1 <= 5 { ref = NR }
    END {
        if (!ref) { print "no sample in the first 5 minutes"; exit 1 }
        if (at[ref] < 5) print "(a run shorter than 5 minutes: against its sample at " at[ref] " min)"
        for (i = ref; i <= NR; i++)
            if (i == NR || at[i] % 5 == 0) printf "%-5s total %+6.1f%%  main %+6.1f%%  web %+6.1f%%  network %+6.1f%%\n", at[i],
                100 * (total[i] / total[ref] - 1), 100 * (main[i] / main[ref] - 1),
                100 * (web[i] / web[ref] - 1), 100 * (net[i] / net[ref] - 1)
        growth = 100 * (total[NR] / total[ref] - 1)
        stalls = 0; longest = 0
        for (i = 1; i <= NR; i++) if (at[i] > at[NR] - 10) { stalls += n[i]; if (worst[i] > longest) longest = worst[i] }
        printf "after %s min: whole tree %+.1f%% against 5 min  %s\n", at[NR], growth, growth <= 15 ? "ok" : "OVER BUDGET"
        printf "last 10 min: %d stalls over 50 ms, longest %d ms  %s\n", stalls, longest, stalls ? "OVER BUDGET" : "ok"
        exit (growth <= 15 && !stalls) ? 0 : 1
    }' "$series"
