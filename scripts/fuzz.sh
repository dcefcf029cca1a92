#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (PIO_FUZZ=ON) with Debian's clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, then runs each target in turn, one process at a time, for the
# given number of seconds.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]      (default 120 s, every target)
#   bash scripts/fuzz.sh --seeds [TARGET...]
# --seeds (the test command's fuzz phase) runs each target once over every file of its seed
# folder, without fuzzing, and ends with "fuzz: N passed, M failed" (one count per target).
# Corpora grow in build/fuzz/corpus/<target>/ (seeded from fuzz/seeds/<target>/); a crash
# leaves its input in build/fuzz/artifacts/ and ends the script with status 1.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

need=()
for p in clang libclang-rt-14-dev python3 cmake make; do dpkg -s "$p" >/dev/null 2>&1 || need+=("$p"); done
if [ ${#need[@]} -gt 0 ]; then
  echo "fuzz: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null || exit 1
fi

seeds_only=0
if [ "${1:-}" = --seeds ]; then seeds_only=1; shift; fi
seconds=120
if [ $seeds_only = 0 ] && [ $# -gt 0 ]; then seconds=$1; shift; fi
mkdir -p build
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$root" -B build/fuzz -DPIO_FUZZ=ON -DPIO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${launcher[@]}" >build/fuzz.configure.log 2>&1 || { tail -30 build/fuzz.configure.log; exit 1; }
cmake --build build/fuzz -j"$(nproc)" >build/fuzz.build.log 2>&1 || { tail -60 build/fuzz.build.log; exit 1; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
mkdir -p build/fuzz/artifacts
# The targets write their records and pages many times a second: on a memory file system the
# crash-safe writes cost no disk flushes.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
status=0
if [ $seeds_only = 1 ]; then
  passed=0 failed=0
  for t in "${targets[@]}"; do
    seeds=("$root/fuzz/seeds/$t"/*)
    log=$root/build/fuzz/$t.seeds.log
    # Explicit files: libFuzzer runs each once and stops. Absolute paths, as above.
    if [ ! -f "${seeds[0]}" ]; then
      echo "fuzz: $t: no seeds in fuzz/seeds/$t"; failed=$((failed + 1)); continue
    fi
    "build/fuzz/fuzz/$t" -runs=0 -timeout=60 -rss_limit_mb=2048 -artifact_prefix="$root/build/fuzz/artifacts/$t-" \
      "${seeds[@]}" >"$log" 2>&1
    rc=$?
    ran=$(grep -c '^Executed ' "$log")
    if [ $rc -eq 0 ] && [ "$ran" -eq ${#seeds[@]} ]; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "fuzz: $t: exit $rc, $ran of ${#seeds[@]} seeds ran"
      grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -5
    fi
  done
  echo "fuzz: $passed passed, $failed failed"
  [ $failed -eq 0 ]
  exit
fi
for t in "${targets[@]}"; do
  # Absolute paths: each target works in a fresh data root of its own as its current folder.
  corpus=$root/build/fuzz/corpus/$t
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$t" ] && cp -n fuzz/seeds/"$t"/* "$corpus"/ 2>/dev/null
  log=$root/build/fuzz/$t.log
  "build/fuzz/fuzz/$t" "$corpus" -max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$root/build/fuzz/artifacts/$t-" >"$log" 2>&1
  rc=$?
  runs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$')
  cov=$(grep -oE '#[0-9]+.*DONE.*cov: [0-9]+' "$log" | grep -oE 'cov: [0-9]+' | tail -1)
  echo "fuzz: $t: ${runs:-?} runs in ${seconds} s, ${cov:-cov: ?}, corpus $(ls "$corpus" | wc -l), exit $rc"
  if [ $rc -ne 0 ]; then status=1; grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -5; fi
done
exit $status
