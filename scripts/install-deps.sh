#!/usr/bin/env bash
# Installs every Debian package the project needs; quiet when all are present.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config clang libclang-rt-14-dev
    libboost1.81-dev libboost-url1.81-dev libboost-json1.81-dev
    libcurl4-openssl-dev libsqlite3-dev sqlite3 libyaml-cpp-dev libpcre2-dev libssl-dev libfmt-dev
    libglib2.0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    curl procps ccache
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
