#!/usr/bin/env bash
# Builds reelvane-server and runs it with ./run as its program folder (settings, database, log and
# data folders all live there). Ctrl+C stops it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" build-release Release
mkdir -p "$root/run"
cp "$root/build-release/reelvane-server" "$root/run/reelvane-server"
port=$(sed -n 's/^server_port: *\([0-9]*\).*/\1/p' "$root/run/config.yaml" 2>/dev/null || true)
echo "Reelvane: program folder $root/run, log $root/run/reelvane.log, API http://localhost:${port:-8080} (Ctrl+C stops)"
exec "$root/run/reelvane-server"
