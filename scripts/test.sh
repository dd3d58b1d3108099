#!/usr/bin/env bash
# Builds every test and runs it: the full build, the core under ASan+UBSan, the engine and task
# queue under TSan, and the fuzz targets under clang's libFuzzer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

export QT_QPA_PLATFORM=offscreen
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
jobs=$(nproc)

echo "== full build"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" -LE 'fuzz'

echo "== core under AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_GUI=OFF \
    -DCORVANE_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" -L core -LE 'fuzz|bench'

echo "== engine and task queue under ThreadSanitizer"
"$root/scripts/build.sh" build-tsan -DCMAKE_BUILD_TYPE=Debug -DCORVANE_GUI=OFF \
    -DCORVANE_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" -L tsan

echo "== fuzz targets (clang, libFuzzer)"
CC=clang CXX=clang++ "$root/scripts/build.sh" build-fuzz -DCMAKE_BUILD_TYPE=Debug \
    -DCORVANE_GUI=OFF -DCORVANE_FUZZ=ON
ctest --test-dir "$root/build-fuzz" --output-on-failure -L fuzz

echo "== all tests passed"
