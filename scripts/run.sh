#!/usr/bin/env bash
# Builds Pio and runs it. By default against the bundled demo BBS on 127.0.0.1, in a fresh
# data folder with a demo board and thread registered, so the patrol shows within a minute.
#   bash scripts/run.sh            demo BBS; the Windows program under Wine when a display is
#                                  available, otherwise the console front end
#   bash scripts/run.sh --console  demo BBS, console front end even with a display
#   bash scripts/run.sh --real     the real service, console front end, data in ./pio-data
# Ctrl-C stops it cleanly. Environment: PIO_DATA_DIR (data folder), PIO_TIME_SCALE.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mode=demo
front=auto
for arg in "$@"; do
  case $arg in
    --real) mode=real ;;
    --console) front=console ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "run: unknown option $arg (see --help)"; exit 2 ;;
  esac
done

if [ -z "${PIO_SKIP_SETUP:-}" ]; then
  bash scripts/setup.sh >/dev/null || { echo "run: setup failed"; exit 1; }
fi
build=${PIO_BUILD_DIR:-$root/build/native}
if [ -z "${PIO_SKIP_BUILD:-}" ]; then
  echo "run: building..."
  { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build "$build" -j"$(nproc)" --target pio demo-bbs >/dev/null; } ||
    { echo "run: build failed (cmake --build $build shows why)"; exit 1; }
fi
pio_bin=$build/pio

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

if [ "$mode" = real ]; then
  data=${PIO_DATA_DIR:-$root/pio-data}
  echo "run: data folder $data (the real service)"
  echo "run: catalogue of saved threads $data/Save/index.html (open it in a browser)"
  exec "$pio_bin" --data "$data" --init
fi

data=${PIO_DATA_DIR:-$root/build/demo-data}
rm -rf "$data" && mkdir -p "$data"
port_file=$data.port
rm -f "$port_file"
"$build/tools/demo-bbs/demo-bbs" --port-file "$port_file" --post-every 3 --fall-after 45 >/dev/null &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$port_file" ] && break; sleep 0.1; done
[ -s "$port_file" ] || { echo "run: the demo BBS did not start"; exit 1; }
port=$(cat "$port_file")
base=http://127.0.0.1:$port
export PIO_MENU_URL=$base/bbstable.html
export PIO_BOARD_DOMAINS=127.0.0.1:$port/
export PIO_UPDATE_URL=$base/pio/
export PIO_TIME_SCALE=${PIO_TIME_SCALE:-60}
echo "run: demo BBS at $base/ (PIO_TIME_SCALE=$PIO_TIME_SCALE)"
echo "run: data folder $data"
echo "run: catalogue of saved threads $data/Save/index.html (open it in a browser)"

cd "$data" || exit 1
"$pio_bin" --init add-board "$base/demo/" "ピオ" 2>/dev/null
"$pio_bin" add-thread "$base/test/read.cgi/demo/1700000001/" 2>/dev/null
# A thread of a series near its end: ピオ follows it to its next part once a post links there.
"$pio_bin" add-thread "$base/test/read.cgi/demo/1700000005/" 2>/dev/null

# Tell the user where each saved page appears.
(
  seen=""
  while sleep 1; do
    for page in Save/*/index.html; do
      [ -f "$page" ] || continue
      case "$seen" in *"|$page|"*) continue ;; esac
      seen="$seen|$page|"
      echo "run: saved page $data/$page"
    done
  done
) &
pids+=($!)

if [ "$front" = auto ] && [ -n "${DISPLAY:-}" ] && command -v wine >/dev/null &&
   [ "$front" != console ]; then
  bash "$root/scripts/pio-under-wine.sh" "$root" "$data"
  rc=$?
else
  # Ctrl-C reaches pio with the terminal's signal; it closes in order and exits 0.
  trap '' INT
  "$pio_bin" &
  pio_pid=$!
  trap 'kill -INT $pio_pid 2>/dev/null' INT TERM
  while kill -0 "$pio_pid" 2>/dev/null; do wait "$pio_pid"; done
  wait "$pio_pid"; rc=$?
fi
echo "run: pages are in $data/Save/ (open index.html in a browser)"
exit "$rc"
