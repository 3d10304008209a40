#!/usr/bin/env bash
# Crash safety at scale: reelvane-server killed with SIGKILL at random moments while 200 tasks
# are submitted, polled and downloaded against the mock gateway, and started again at once.
# Prints the time until every task was final, the tasks final and the files whole.
# Then the queued phase: 500 tasks queued at once, the program killed 10 times while its queue
# sends them; prints how many were sent once and how many failed as interrupted.
# Usage: scripts/bench-crash.sh [seed] [tasks] [kills] [queued tasks] [queued kills]
# BENCH_BUILD_DIR chooses the build folder (default build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build}"
seed=${1:-$RANDOM}
tasks=${2:-200}
kills=${3:-20}
queued=${4:-500}
queued_kills=${5:-10}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target crash_test reelvane-server >/dev/null
CRASH_SEED=$seed CRASH_TASKS=$tasks CRASH_KILLS=$kills \
    CRASH_QUEUED=$queued CRASH_QUEUED_KILLS=$queued_kills \
    "$build/tests/app/crash_test" --gtest_filter='CrashSafety.*' | grep -E 'crash run|OK|FAILED'
