#!/usr/bin/env bash
# The README's run command with a display: the demo BBS starts, Pio.exe runs under Wine with
# the demo data folder, writes the demo thread's page, and Ctrl-C closes its window so it
# shuts down in order (Setting.ini and AllUrl.txt written, exit 0).
#   run_command_wine_test.sh BUILD_DIR
set -u
set -m  # the run command gets its own process group with Ctrl-C not ignored, as in a terminal
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v wine >/dev/null && command -v Xvfb >/dev/null || { echo "SKIP: wine or Xvfb missing"; exit 0; }
work=$(mktemp -d)
out=$work/out.txt
pids=()
cleanup() {
  [ -n "${pid:-}" ] && kill -KILL -- -"$pid" 2>/dev/null
  WINEPREFIX=$root/build/wine-prefix-run wineserver -k 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $1"; cat "$out"; exit 1; }

# The Windows program is built before the clock below starts (the run command then finds it
# up to date).
win=$root/build/win32
if [ ! -f "$win/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DPIO_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/build.log" 2>&1 || fail "Windows build configure failed"
fi
cmake --build "$win" -j"$(nproc)" --target Pio wine-driver >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "Windows build failed"; }

source "$root/tests/support/xvfb.sh"
start_xvfb 150 199
started=$?
[ -n "$xvfb_pid" ] && pids+=("$xvfb_pid")
[ "$started" -eq 0 ] || fail "no X display could be started"

DISPLAY=$display PIO_SKIP_SETUP=1 PIO_SKIP_BUILD=1 PIO_BUILD_DIR="$build" PIO_DATA_DIR="$work/data" \
  bash "$root/scripts/run.sh" >"$out" 2>&1 </dev/null &
pid=$!

page="$work/data/Save/ピオのデモスレ　画像もあるよ/index.html"
for _ in $(seq 1 3000); do grep -qF "run: saved page $page" "$out" && break; sleep 0.1; done
grep -qF "Pio.exe under Wine" "$out" || fail "Pio.exe was not started under Wine"
grep -qF "run: saved page $page" "$out" || fail "no page printed within 300 s"
rm -f "$work/data/Cache/Setting.ini"

kill -INT -- -"$pid"
for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 60 s after Ctrl-C"
wait "$pid"
rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "exit status $rc after Ctrl-C"
[ "$(stat -c %s "$work/data/Cache/Setting.ini" 2>/dev/null)" = 420 ] || fail "Setting.ini not written at close"
[ -f "$work/data/Cache/AllUrl.txt" ] || fail "AllUrl.txt not written at close"
echo "run command under Wine: ok"
