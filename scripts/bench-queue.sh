#!/usr/bin/env bash
# The program's own queue (bench/queue_bench.cpp) in the release build: POST /api/queue of 1,000
# and 10,000 rows, the list, statistics and queue state with 100,000 queued, how soon a pause
# holds, and 1,000 queued tasks sent to a mock gateway that takes 1 s to accept each with
# gateway_concurrency 4 (about four minutes).
# Usage: scripts/bench-queue.sh [tasks to send, default 1000] [accept time ms, default 1000]
# BENCH_BUILD_DIR chooses the release build folder (default build-release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build-release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j6 --target queue_bench
QUEUE_BENCH_SEND_TASKS=${1:-1000} QUEUE_BENCH_ACCEPT_MS=${2:-1000} "$build/bench/queue_bench"
