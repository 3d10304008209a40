#!/usr/bin/env bash
# Load and abuse run: reelvane-server in empty temporary folders on free loopback ports, with the
# mock gateway (fast, 1 s and 8 s answers), through fifteen cases of hostile or careless clients.
# Prints one line per case, "held" or "FAILED" with its figures (server RSS, connections,
# latency), then a summary; exits 1 when a case failed. Bounded: about four minutes.
#
# Usage: scripts/abuse.sh [--server PATH --mock PATH] [--keep]
#   Without paths it builds both in release form (ABUSE_BUILD_DIR, default build-release).
#   --keep leaves the temporary folder (settings, databases, logs) for a look afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
server="" mock="" rest=()
while [ $# -gt 0 ]; do
    case $1 in
    --server) server=$2; shift 2 ;;
    --mock) mock=$2; shift 2 ;;
    *) rest+=("$1"); shift ;;
    esac
done

if [ -z "$server" ] || [ -z "$mock" ]; then
    build=${ABUSE_BUILD_DIR:-build-release}
    REELVANE_BUILD_TARGETS="reelvane-server mock-gateway" \
        "$root/scripts/build.sh" "$build" Release -DBUILD_TESTING=OFF >/dev/null
    server=${server:-$root/$build/reelvane-server}
    mock=${mock:-$root/$build/tools/mock-gateway/mock-gateway}
fi
for f in "$server" "$mock"; do
    [ -x "$f" ] || { echo "not an executable: $f" >&2; exit 2; }
done

exec timeout --kill-after=10 420 python3 "$root/scripts/abuse.py" \
    --server "$(realpath "$server")" --mock "$(realpath "$mock")" "${rest[@]}"
