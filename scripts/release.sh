#!/usr/bin/env bash
# Builds the release package build/Pio.zip: Pio.exe (32-bit Windows, statically linked) and
# the character's profile text.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
[ -n "${PIO_SKIP_SETUP:-}" ] || bash scripts/setup.sh >/dev/null
cmake -S "$root" -B build/release-win32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DPIO_TESTS=OFF >/dev/null
cmake --build build/release-win32 -j"$(nproc)" --target Pio >/dev/null
cmake -S "$root" -B build/release-native -DCMAKE_BUILD_TYPE=Release -DPIO_TESTS=OFF >/dev/null
cmake --build build/release-native -j"$(nproc)" --target profile-text >/dev/null
stage=build/release-stage
rm -rf "$stage" build/Pio.zip && mkdir -p "$stage"
cp build/release-win32/Pio.exe "$stage/"
build/release-native/tools/profile-text/profile-text "$stage" >/dev/null
python3 scripts/package_zip.py build/Pio.zip "$stage"
echo "release: $root/build/Pio.zip"
unzip -l build/Pio.zip
