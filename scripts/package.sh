#!/usr/bin/env bash
# Builds the Debian package of Corvane: build/package/corvane_<version>_<arch>.deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
CORVANE_TARGETS="corvane corvane_browser_module" "$root/scripts/build.sh" build \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$root/build" && cpack -G DEB)
