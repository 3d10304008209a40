#!/usr/bin/env bash
# Runs clang-tidy (the checks of .clang-tidy) over the program's own sources, using the compile
# database of a build folder; exits with 1 when it finds anything.
# Usage: scripts/tidy.sh [build folder, default build-asan]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${1:-build-asan}"
tidy=$(command -v clang-tidy-16 || true)
[ -n "$tidy" ] || { echo "clang-tidy-16 is not installed (scripts/install-deps.sh test)" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "no compile database in $build" >&2; exit 1; }

# clang 16 spells the standard c++2b and, like every clang before 19, reports a concepts level
# that hides libstdc++'s <expected>; the compiler's own sanitizer flags mean nothing to it.
db=$(mktemp -d "${TMPDIR:-/tmp}/reelvane-tidy.XXXXXX")
trap 'rm -rf "$db"' EXIT
sed -e 's/-std=c++23/-std=c++2b -D__cpp_concepts=202002L -Wno-macro-redefined/g' \
    -e 's/ -fsanitize[^ ]*//g; s/ -fno-sanitize[^ ]*//g' \
    "$build/compile_commands.json" >"$db/compile_commands.json"

mapfile -t files < <(cd "$root" && git ls-files 'src/*.cpp' 'tools/*.cpp' | sed "s|^|$root/|")
out="$db/findings.txt"
printf '%s\n' "${files[@]}" |
    xargs -P "${REELVANE_TIDY_JOBS:-6}" -n 8 "$tidy" -p "$db" --quiet 2>/dev/null >"$out" || true
if grep -q ': \(warning\|error\):' "$out"; then
    grep -A3 ': \(warning\|error\):' "$out"
    echo "clang-tidy: $(grep -c ': \(warning\|error\):' "$out") findings" >&2
    exit 1
fi
echo "clang-tidy: clean (${#files[@]} files)"
