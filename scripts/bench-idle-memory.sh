#!/usr/bin/env bash
# Memory an idle connection costs reelvane-server: opens N keep-alive connections that each ask
# for /healthz once and then stay idle, and reports the growth of the server's resident memory
# per connection (and the same for N connections that have sent nothing yet).
# Usage: scripts/bench-idle-memory.sh [connections, default 1000]
# BENCH_BUILD_DIR chooses the release build folder (default build-release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${BENCH_BUILD_DIR:-build-release}"
count=${1:-1000}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target reelvane-server >/dev/null

dir=$(mktemp -d)
pid=""
cleanup() {
    [ -z "$pid" ] || { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
    rm -rf "$dir"
}
trap cleanup EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
echo "server_port: $port" >"$dir/config.yaml"
cp "$build/reelvane-server" "$dir/"
(cd "$dir" && exec ./reelvane-server >/dev/null 2>&1) &
pid=$!
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

python3 - "$pid" "$port" "$count" <<'PY'
import socket, sys, time
pid, port, count = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
def rss_kb():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
def settle():
    time.sleep(1.5)
    return rss_kb()
# warm up: threads and allocator arenas of the server reach their steady size first
warm = [socket.create_connection(("127.0.0.1", port)) for _ in range(50)]
for s in warm:
    s.sendall(b"GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n"); s.recv(4096)
for s in warm:
    s.close()
for kind in ("after one request", "nothing sent yet"):
    before = settle()
    conns = []
    for _ in range(count):
        s = socket.create_connection(("127.0.0.1", port))
        if kind == "after one request":
            s.sendall(b"GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n")
            s.recv(4096)
        conns.append(s)
    after = settle()
    print(f"{count} idle connections ({kind}): +{after - before} KiB RSS, "
          f"{(after - before) * 1024 / count:.0f} bytes each")
    for s in conns:
        s.close()
PY
