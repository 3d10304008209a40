#!/usr/bin/env bash
# Throughput of GET /healthz against nginx serving a small static file (wrk, 32 connections), in
# the same run. Installs wrk and nginx when missing.
# Usage: scripts/bench-http.sh [seconds per round] [connections] [rounds]
# BENCH_BUILD_DIR chooses the release build folder (default build-release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build-release}"
missing=()
command -v wrk >/dev/null || missing+=(wrk)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || missing+=(nginx)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    # Keep the package from starting a system-wide nginx: the benchmark starts its own.
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
        $sudo chmod +x /usr/sbin/policy-rc.d
        trap '$sudo rm -f /usr/sbin/policy-rc.d' EXIT
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target http_bench
"$build/bench/http_bench" "$@"
