#!/usr/bin/env bash
# Builds the Debian package from a built tree, checks it the way the distribution's tools do,
# and starts the unpacked program from a read-only copy of its files as an unprivileged user
# with a throw-away home: it must keep everything under that home and nothing beside itself.
# The same binary copied into a writable folder keeps its songs beside itself.
# Usage: package_test.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== package"
(cd "$build" && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$work/package" >/dev/null)
deb=$(ls "$work"/package/corvane_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6widgets6' <<<"$depends" || fail "no dependencies computed"
# The libraries the program opens itself must be named too, or an install can lack them.
for package in libcurl4 libssl3 libpsl5; do
    grep -q "\b$package\b" <<<"$depends" || fail "the package does not depend on $package"
done

echo "== lintian, desktop-file-validate, appstreamcli"
lintian --fail-on error --suppress-tags no-manual-page "$deb" 2>&1 | grep -v '^running with root' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"
dpkg-deb -x "$deb" "$work/root"
desktop=$(ls "$work"/root/usr/share/applications/*.desktop)
[[ -z $(desktop-file-validate "$desktop") ]] || fail "desktop-file-validate: $(desktop-file-validate "$desktop")"
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml >/dev/null ||
    fail "appstreamcli validate"
for size in 48 128 256; do
    [[ -f $work/root/usr/share/icons/hicolor/${size}x${size}/apps/dev.corvane.Corvane.png ]] ||
        fail "no ${size}px icon"
done
for module in browser tags; do
    [[ -f $work/root/usr/lib/corvane/modules/libcorvane_$module.so ]] || fail "no $module module"
done
[[ ! -e $work/root/usr/bin/vesk-sim ]] || fail "the simulator is installed"

# Runs the program offscreen for a few seconds, as "nobody" when this runs as root, so that
# folder permissions apply. Extra arguments are environment assignments.
run_for_a_while() {
    local program=$1
    shift
    local as_user=()
    if [[ $(id -u) -eq 0 ]]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
    local status=0
    timeout 5 "${as_user[@]}" env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
        QTWEBENGINE_DISABLE_SANDBOX=1 "$@" "$program" >"$work/run.log" 2>&1 || status=$?
    [[ $status -eq 124 ]] || { cat "$work/run.log" >&2; fail "$program ended early ($status)"; }
}

echo "== installed: a read-only copy keeps its data under the home folder"
mkdir -p "$work/home"
chmod 755 "$work"
chmod -R a-w "$work/root"
if [[ $(id -u) -eq 0 ]]; then chown -R 65534 "$work/home"; fi
before=$(cd "$work/root" && find . | sort)
run_for_a_while "$work/root/usr/bin/corvane" HOME="$work/home"
[[ $(cd "$work/root" && find . | sort) == "$before" ]] || fail "files appeared beside the program"
[[ -d $work/home/Music/Corvane ]] || fail "no download folder in the music folder"

echo "== portable: the same program in a writable folder keeps its songs beside itself"
mkdir -p "$work/portable"
cp "$work/root/usr/bin/corvane" "$work/portable/"
if [[ $(id -u) -eq 0 ]]; then chown -R 65534 "$work/portable"; fi
run_for_a_while "$work/portable/corvane" HOME="$work/home"
[[ -d $work/portable/downsong ]] || fail "no downsong folder beside the portable program"
echo "package test passed: $(basename "$deb"), $(stat -c %s "$deb") bytes"
