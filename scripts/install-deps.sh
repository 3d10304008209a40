#!/usr/bin/env bash
# Installs the Debian packages of the named sets; quiet when all are present.
#   build    what building reelvane-server needs
#   desktop  the window's libraries (GTK 3, WebKitGTK 4.1), to build reelvane
#   test     the tests' tools: GoogleTest, clang for fuzzing, clang-tidy, Chromium and fonts for
#            the browser tests, Xvfb for the window test, the validators of the package's files
#   package  the tools that make the Debian package and its icons
# Without arguments it installs every set. The pages need Node 20 or later with npm: Debian's nodejs
# is installed only when it is absent and the archive offers 20 or later; otherwise the script
# stops and says what is missing.
set -euo pipefail

declare -A sets=(
    [build]="g++ cmake ninja-build pkg-config
             libboost1.81-dev libboost-url1.81-dev libboost-json1.81-dev
             libcurl4-openssl-dev libsqlite3-dev libyaml-cpp-dev libpcre2-dev libssl-dev libfmt-dev
             libglib2.0-dev brotli ccache"
    [desktop]="libgtk-3-dev libwebkit2gtk-4.1-dev"
    [test]="clang libclang-rt-14-dev clang-tidy-16 sqlite3 xvfb xauth dbus-daemon
            libgtest-dev libgmock-dev libbenchmark-dev curl procps
            chromium fonts-noto-cjk fonts-noto-color-emoji
            desktop-file-utils appstream librsvg2-bin dpkg-dev libimage-exiftool-perl"
    [package]="librsvg2-bin dpkg-dev file"
)
wanted=("$@")
[[ ${#wanted[@]} -gt 0 ]] || wanted=(build desktop test package)
packages=()
for set in "${wanted[@]}"; do
    if [[ -z "${sets[$set]+x}" ]]; then
        echo "install-deps.sh: unknown set '$set' (build, desktop, test, package)" >&2
        exit 2
    fi
    # shellcheck disable=SC2206 # the sets are plain word lists
    packages+=(${sets[$set]})
done
min_node=20

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
updated=0
apt_update() {
    [[ $updated -eq 1 ]] || $sudo apt-get update -qq
    updated=1
}

node_major() { node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0; }

if ! command -v node >/dev/null; then
    apt_update
    candidate=$(apt-cache policy nodejs | sed -n 's/^ *Candidate: *//p')
    major=${candidate%%.*}
    major=${major#*:}
    if [[ -z "$candidate" || "$candidate" == "(none)" || ! "$major" =~ ^[0-9]+$ ||
          $major -lt $min_node ]]; then
        echo "Node.js is missing, and the Debian archive offers nodejs '${candidate:-none}'," \
            "older than the $min_node the pages need." >&2
        echo "Install Node.js $min_node or later with npm (for example from the Node.js" \
            "project's Debian packages), then run this again." >&2
        exit 1
    fi
    echo "installing: nodejs npm"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        nodejs npm >/dev/null
fi
if [[ $(node_major) -lt $min_node ]]; then
    echo "Node.js $(node --version) is installed, but the pages need $min_node or later." >&2
    echo "Install a newer Node.js with npm, then run this again." >&2
    exit 1
fi
if ! command -v npm >/dev/null; then
    echo "Node.js $(node --version) is installed without npm; install npm for it, then run" \
        "this again." >&2
    exit 1
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}"
apt_update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
