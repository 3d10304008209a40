#!/usr/bin/env bash
# Usage: scripts/build.sh <build-dir> <build-type> [extra cmake args...]
# Configures (once) and builds the tree into <build-dir>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1 type=$2
shift 2
cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$root/$dir" -j"$(nproc)"
