#!/usr/bin/env bash
# Runs the Windows program Pio.exe under Wine on the current display, with DATA as its folder
# (Cache\, Save\ and NG\ live beside the executable). Used by run.sh when a display is present.
# Ctrl-C closes the main window, so Pio shuts down in order as from its menu.
#   pio-under-wine.sh ROOT DATA
set -uo pipefail
root=$1
data=$2
build=$root/build
win=$build/win32
export WINEPREFIX=${WINEPREFIX:-$build/wine-prefix-run} WINEDEBUG=-all WINEARCH=win32

if [ ! -f "$win/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DPIO_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || { echo "run: Windows build configure failed"; exit 1; }
fi
cmake --build "$win" -j"$(nproc)" --target Pio wine-driver >/dev/null || { echo "run: Windows build failed"; exit 1; }

if [ ! -f "$WINEPREFIX/.pio-ready" ]; then
  echo "run: preparing a Wine prefix in $WINEPREFIX (once)..."
  wineboot -i >/dev/null 2>&1 || { echo "run: wineboot failed"; exit 1; }
  # The Japanese UI font by a free stand-in.
  reg=$build/wine-run-fonts.reg
  {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
    printf '"ＭＳ Ｐゴシック"="IPAPGothic"\n"ＭＳ ゴシック"="IPAGothic"\n"MS UI Gothic"="IPAPGothic"\n'
  } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
  wine regedit "$reg" >/dev/null 2>&1 && wineserver -w && touch "$WINEPREFIX/.pio-ready"
fi

cp "$win/Pio.exe" "$data/"
cd "$data" || exit 1
echo "run: Pio.exe under Wine (close its window or press Ctrl-C to stop)"
trap '' INT
wine Pio.exe >/dev/null 2>&1 &
pio_pid=$!
trap 'wine "$win/driver.exe" close "MOSSKAPER 「ピオ」" >/dev/null 2>&1' INT TERM
while kill -0 "$pio_pid" 2>/dev/null; do wait "$pio_pid"; done
wait "$pio_pid"
rc=$?
wineserver -w
exit "$rc"
