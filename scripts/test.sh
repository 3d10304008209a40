#!/usr/bin/env bash
# Builds and runs every test: once under ThreadSanitizer for the concurrent components, then the
# whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, then the pages' own tests and
# the browser tests (tests/e2e) against the AddressSanitizer build's executables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)

# The pages are served the same way whatever they hold: the placeholder will do here. The window
# is left out: its test needs the pages and runs in the AddressSanitizer build below.
"$root/scripts/build.sh" build-tsan RelWithDebInfo -DREELVANE_SANITIZE=thread -DREELVANE_PAGES=OFF \
    -DREELVANE_DESKTOP=OFF
(cd "$root/build-tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest -L concurrent --output-on-failure -j"$jobs")

"$root/scripts/build.sh" build-asan Debug -DREELVANE_SANITIZE=address
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The window test (label "window") runs the real desktop program under xvfb-run; its screenshots
# land in build-asan/window-screenshots.
(cd "$root/build-asan" && ctest --output-on-failure -j"$jobs")

if [ -f "$root/frontend/package.json" ]; then
    # The build has installed the pages' packages from their lock file (npm ci). The bundler does
    # not check types, so the strict type check runs here, with the linter and the format check.
    (cd "$root/frontend" && npm run typecheck && npm run lint && npm test)

    shots="$root/build-asan/e2e-screenshots"
    rm -rf "$shots"
    (cd "$root/tests/e2e" && npm ci --no-audit --no-fund --loglevel=error &&
        REELVANE_E2E_SERVER="$root/build-asan/reelvane-server" \
        REELVANE_E2E_MOCK="$root/build-asan/tools/mock-gateway/mock-gateway" \
        REELVANE_E2E_SCREENSHOTS="$shots" npm test)
    echo "Screenshots of the pages: $shots"
fi
