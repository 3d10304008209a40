#!/usr/bin/env bash
# Builds and runs every test: once under ThreadSanitizer for the concurrent components, then the
# whole suite under AddressSanitizer + UndefinedBehaviorSanitizer. Ends with CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)

"$root/scripts/build.sh" build-tsan RelWithDebInfo -DREELVANE_SANITIZE=thread
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest -L concurrent --output-on-failure -j"$jobs")

"$root/scripts/build.sh" build-asan Debug -DREELVANE_SANITIZE=address
cd "$root/build-asan"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    ctest --output-on-failure -j"$jobs"
