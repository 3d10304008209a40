#!/usr/bin/env bash
# Usage: scripts/fuzz.sh <target> <seconds> [libFuzzer options...]
#   e.g. scripts/fuzz.sh multipart_fuzz 600
# Builds fuzz/<target>.cpp with clang 16 (AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz, through ccache when it is installed, and runs <target> for <seconds>. Seeds come from fuzz/corpus/<name>/; new inputs go
# to build-fuzz/corpus/<name>/ and findings to build-fuzz/findings/<name>/. Installs clang 16 and
# its fuzzer runtime from Debian when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
    echo "usage: $0 <target> <seconds> [libFuzzer options...]" >&2
    exit 2
fi
target=$1 seconds=$2
shift 2
name=${target%_fuzz}

runtime=/usr/lib/llvm-16/lib/clang/16/lib/linux/libclang_rt.fuzzer-x86_64.a
if ! command -v clang++-16 >/dev/null || [ ! -e "$runtime" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y --no-install-recommends clang-16 libclang-rt-16-dev
fi

# REELVANE_FUZZ_SANITIZERS=undefined builds without AddressSanitizer into build-fuzz-fast, for runs
# that count executions; replay what they find with the default build.
sanitizers=${REELVANE_FUZZ_SANITIZERS:-address,undefined}
build=$root/build-fuzz
[ "$sanitizers" = "address,undefined" ] || build=$root/build-fuzz-fast
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_COMPILER=clang++-16 -DREELVANE_FUZZ=ON -DREELVANE_FUZZ_SANITIZERS="$sanitizers" \
    -DREELVANE_PAGES=OFF \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target "$target" -j"${REELVANE_FUZZ_JOBS:-$(nproc)}"

# One corpus for both builds, so a long fast run leaves its inputs to the checked one.
corpus=$root/build-fuzz/corpus/$name findings=$build/findings/$name
mkdir -p "$corpus" "$findings"
args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/")
[ -f "$root/fuzz/$name.dict" ] && args+=(-dict="$root/fuzz/$name.dict")
seeds=()
[ -d "$root/fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
exec "$build/fuzz/$target" "${args[@]}" "$@" "$corpus" "${seeds[@]}"
