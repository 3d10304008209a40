#!/usr/bin/env bash
# Start-up time and idle memory of reelvane-server: a copy in an empty folder, started N times;
# for each start the time until the first 200 on /healthz, then the resident memory after it has
# idled for a few seconds.
# Usage: scripts/bench-start.sh [starts] [idle seconds]
# BENCH_BUILD_DIR chooses the release build folder (default build-release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build-release}"
starts=${1:-10}
idle=${2:-5}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target reelvane-server >/dev/null

work=$(mktemp -d)
pid=""
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A fresh folder serves on 8080; when that port is taken the settings name a free one, written
# before the start (the folder is otherwise empty).
port=8080
while (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do
    port=$((port == 8080 ? 18080 : port + 1))
done

times=()
for i in $(seq "$starts"); do
    dir="$work/run$i"
    mkdir -p "$dir"
    cp "$build/reelvane-server" "$dir/"
    [ "$port" = 8080 ] || printf 'server_port: %s\n' "$port" >"$dir/config.yaml"
    t0=$(date +%s%N)
    "$dir/reelvane-server" >/dev/null 2>&1 &
    pid=$!
    until [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/healthz")" = 200 ]; do
        kill -0 "$pid" 2>/dev/null || { echo "reelvane-server ended early"; exit 1; }
    done
    times+=($((($(date +%s%N) - t0) / 1000)))
    if [ "$i" = "$starts" ]; then
        sleep "$idle"
        rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    fi
    kill -TERM "$pid"
    wait "$pid" || true
    pid=""
done

sorted=$(printf '%s\n' "${times[@]}" | sort -n)
median=$(echo "$sorted" | sed -n "$(((starts + 1) / 2))p")
echo "start to first 200 on /healthz over $starts starts (each in an empty folder):"
echo "  median $(awk -v v="$median" 'BEGIN { printf "%.1f", v / 1000 }') ms," \
    "min $(echo "$sorted" | head -1 | awk '{ printf "%.1f", $1 / 1000 }') ms," \
    "max $(echo "$sorted" | tail -1 | awk '{ printf "%.1f", $1 / 1000 }') ms (budget < 150 ms)"
echo "resident memory after ${idle} s idle: $(awk -v v="$rss" 'BEGIN { printf "%.1f", v / 1024 }') MB (budget < 20 MB)"
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
