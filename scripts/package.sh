#!/usr/bin/env bash
# Builds the Debian package reelvane_<version>_amd64.deb in the checkout's top folder: a release
# build (stripped) of reelvane, reelvane-server and reelvane-cli with the menu entry, icons,
# AppStream metainfo and man pages, its Depends computed from the shared libraries it links.
# Install it with: sudo apt install ./reelvane_<version>_amd64.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-package"

"$root/scripts/install-deps.sh" build desktop package
# Only what the package holds is built; CPack then installs it without building the rest.
REELVANE_BUILD_TARGETS="reelvane reelvane-server reelvane-cli reelvane_package_files" \
    "$root/scripts/build.sh" build-package Release -DBUILD_TESTING=OFF -DREELVANE_DESKTOP=ON \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
(cd "$build" && cpack -G DEB -B "$build/deb" >/dev/null)
deb=$(ls -t "$build"/deb/reelvane_*_amd64.deb | head -n 1)
cp "$deb" "$root/"
echo "$root/$(basename "$deb")"
