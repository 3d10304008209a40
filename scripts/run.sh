#!/usr/bin/env bash
# Builds the program and runs it with ./run as its program folder (settings, database, log and
# data folders all live there): the desktop program `reelvane` when a display is available, else
# `reelvane-server` with the address to open in a browser. Only the executable that runs is built,
# in build-run/, and only what building it needs is installed (the tests' tools come with
# scripts/test.sh; a server without display needs no GTK or WebKitGTK either).
# When run/config.yaml holds no gateway key (no file yet, or both keys empty) the program starts in
# demo mode (--demo), against the mock gateway built into it. Ctrl+C stops it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
config="$root/run/config.yaml"

# The value of a top-level key of config.yaml, without its quotes; empty when there is none.
setting() {
    { sed -n "s/^$1:[[:space:]]*//p" "$config" 2>/dev/null || true; } | head -n 1 |
        sed -e 's/[[:space:]]*$//' -e "s/^\"\(.*\)\"\$/\1/" -e "s/^'\(.*\)'\$/\1/"
}

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    program=reelvane sets=(build desktop) desktop=ON
else
    program=reelvane-server sets=(build) desktop=OFF
fi

"$root/scripts/install-deps.sh" "${sets[@]}"
REELVANE_BUILD_TARGETS=$program "$root/scripts/build.sh" build-run Release \
    -DBUILD_TESTING=OFF -DREELVANE_DESKTOP=$desktop
mkdir -p "$root/run"
cp "$root/build-run/$program" "$root/run/$program"

port=$(setting server_port)
args=()
if [[ -z "$(setting m_key)" && -z "$(setting z_key)" ]]; then
    args=(--demo)
    echo "No gateway key in $config: starting in demo mode (--demo). The M and Z channels and"
    echo "the image host are the built-in mock gateway: a task finishes within about 15 s with a"
    echo "sample video or image, and nothing goes to a real service. To leave demo mode, save a key in"
    echo "the settings page (http://localhost:${port:-8080}/preferences) or in $config,"
    echo "then start again."
fi

if [[ $program == reelvane ]]; then
    echo "Reelvane (desktop window): program folder $root/run, log $root/run/reelvane.log"
else
    echo "Reelvane (reelvane-server, no display): program folder $root/run, log $root/run/reelvane.log"
    echo "Open http://localhost:${port:-8080}/ in a browser (Ctrl+C stops)"
fi
exec "$root/run/$program" "${args[@]}"
