#!/usr/bin/env bash
# Runs clang-tidy (Debian's) with the checks of .clang-tidy over the sources (src/, or the
# files given), from the clang build's compilation database (build/clang/tooling). Prints each
# finding and ends with "clang-tidy: N findings in M files"; exit 1 when there is a finding.
# Not part of the test command.
#   bash scripts/clang-tidy.sh [FILE...]
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
need=()
for p in clang clang-tidy python3 cmake; do dpkg -s "$p" >/dev/null 2>&1 || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then
  echo "clang-tidy: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null || exit 2
fi
mkdir -p build
CC=clang CXX=clang++ cmake -S "$root" -B build/clang -DCMAKE_BUILD_TYPE=RelWithDebInfo >build/clang.configure.log 2>&1 &&
  cmake --build build/clang --target compile-database >build/clang.build.log 2>&1 ||
  { tail -30 build/clang.configure.log build/clang.build.log; exit 2; }

files=("$@")
if [ ${#files[@]} -eq 0 ]; then mapfile -t files < <(git ls-files 'src/*.cpp'); fi
# The database holds the sources of this platform only (no win32/): tidy those it knows.
known=()
for f in "${files[@]}"; do
  grep -qF "\"$root/$f\"" build/clang/tooling/compile_commands.json && known+=("$root/$f")
done
log=build/clang-tidy.log
run-clang-tidy -quiet -p build/clang/tooling -j"$(nproc)" "${known[@]}" >"$log" 2>&1
sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/.*: (warning|error): ' | sort -u >build/clang-tidy.findings
sed "s|^$root/||" build/clang-tidy.findings
n=$(wc -l <build/clang-tidy.findings)
m=$(cut -d: -f1 build/clang-tidy.findings | sort -u | wc -l)
echo "clang-tidy: $n findings in $m files (of ${#known[@]} files tidied; full output in $log)"
[ "$n" -eq 0 ]
