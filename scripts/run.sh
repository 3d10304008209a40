#!/usr/bin/env bash
# Builds the program and runs it with ./run as its program folder (settings, database, log and
# data folders all live there): the desktop program `reelvane` when a display is available, else
# `reelvane-server` with the address to open in a browser. Ctrl+C stops it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build-release Release
mkdir -p "$root/run"
port=$(sed -n 's/^server_port: *\([0-9]*\).*/\1/p' "$root/run/config.yaml" 2>/dev/null || true)
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x "$root/build-release/reelvane" ]]; then
    cp "$root/build-release/reelvane" "$root/run/reelvane"
    echo "Reelvane (desktop window): program folder $root/run, log $root/run/reelvane.log"
    exec "$root/run/reelvane"
fi
cp "$root/build-release/reelvane-server" "$root/run/reelvane-server"
echo "Reelvane (reelvane-server, no display): program folder $root/run, log $root/run/reelvane.log"
echo "Open http://localhost:${port:-8080}/ in a browser (Ctrl+C stops)"
exec "$root/run/reelvane-server"
