#!/usr/bin/env bash
# Peak memory of reelvane-server for hostile request bodies. For each body it starts the release
# server in a fresh program folder, sends the body once and prints the status, the time taken, the
# size of the answer and how far the peak resident memory (VmHWM) rose above the idle server's.
# Usage: scripts/body_memory.sh [path to reelvane-server]   (default: the release tree's, built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
server=${1:-}
if [ -z "$server" ]; then
    "$root/scripts/build.sh" build-release Release >/dev/null
    server="$root/build-release/reelvane-server"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mib=$((1024 * 1024))

# <name> <bytes> <file>: bodies built from repeated pieces, cut to the size and closed.
repeat_to() { # <piece> <bytes>; `yes` ends on a broken pipe, which is no failure here
    yes "$1" | tr -d '\n' | head -c "$2" || true
}
make_batch() { # {},{},... inside [ ]
    { printf '['; repeat_to '{},' $(($1 - 4)); printf '{}]'; } >"$2"
}
make_deep() { # [[[[...]]]]
    { repeat_to '[' $(($1 / 2)); repeat_to ']' $(($1 / 2)); } >"$2"
}
make_string() { # one prompt as long as the body
    { printf '{"provider":"sora2m","model":"sora-2","prompt":"'; repeat_to 'a' $(($1 - 60)); printf '"}'; } >"$2"
}
make_numbers() { # [1,1,1,...]
    { printf '['; repeat_to '1,' $(($1 - 3)); printf '1]'; } >"$2"
}
make_strings_batch() { # 1000 requests whose prompts fill the body
    local each=$(($1 / 1000 - 70)) prompt
    prompt=$(repeat_to 'b' "$each")
    {
        printf '['
        for i in $(seq 1 1000); do
            [ "$i" -gt 1 ] && printf ','
            printf '{"provider":"sora2m","model":"sora-2","prompt":"%s"}' "$prompt"
        done
        printf ']'
    } >"$2"
}

measure() { # <label> <route> <body file>
    local label=$1 route=$2 body=$3 dir="$work/prog" port pid base peak out
    rm -rf "$dir" && mkdir -p "$dir"
    cp "$server" "$dir/reelvane-server"
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    # No request may leave the machine: the gateways point at a closed loopback port.
    printf 'server_port: %s\nm_base_url: http://127.0.0.1:9\nz_base_url: http://127.0.0.1:9\nupdate:\n  enabled: false\n' \
        "$port" >"$dir/config.yaml"
    "$dir/reelvane-server" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
        curl -s -o /dev/null "http://127.0.0.1:$port/settings/configured" && break
        sleep 0.1
    done
    base=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    out=$(curl -s -o "$work/answer" -w '%{http_code} %{time_total}' -X POST \
        -H 'X-API-Key: bench' -H 'Content-Type: application/json' \
        --data-binary "@$body" "http://127.0.0.1:$port$route")
    peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
    kill "$pid" && wait "$pid" 2>/dev/null || true
    local size=$(stat -c %s "$body")
    awk -v l="$label" -v s="$size" -v o="$out" -v a="$(stat -c %s "$work/answer")" \
        -v b="$base" -v p="$peak" 'BEGIN {
            split(o, f, " ");
            printf "%-34s body %6.1f MiB  status %s  %6.2f s  answer %8d B  peak +%7.1f MiB (%4.1fx body)\n",
                l, s / 1048576, f[1], f[2], a, (p - b) / 1024, (p - b) * 1024 / s }'
}

make_batch $mib "$work/batch1"
make_batch $((31 * mib)) "$work/batch31"
make_deep $((31 * mib)) "$work/deep31"
make_string $((31 * mib)) "$work/string31"
make_numbers $((31 * mib)) "$work/numbers31"
make_strings_batch $((31 * mib)) "$work/strings_batch31"

measure "batch of {} (1 MiB)" /api/tasks/batch "$work/batch1"
measure "batch of {} (31 MiB)" /api/tasks/batch "$work/batch31"
measure "deep nesting (31 MiB)" /api/tasks/submit "$work/deep31"
measure "one long prompt (31 MiB)" /api/tasks/submit "$work/string31"
measure "numbers [1,1,...] (31 MiB)" /api/tasks/submit "$work/numbers31"
measure "1000 long prompts (31 MiB)" /api/tasks/batch "$work/strings_batch31"
