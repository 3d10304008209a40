#!/usr/bin/env bash
# Usage: scripts/build.sh <build-dir> <build-type> [extra cmake args...]
# Configures (once) and builds the tree into <build-dir>. Uses ccache when it is installed; paths
# are made relative to the checkout so that copies of the tree share cached objects.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1 type=$2
shift 2
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
cmake --build "$root/$dir" -j"$(nproc)" ${REELVANE_BUILD_TARGETS:+--target $REELVANE_BUILD_TARGETS}
