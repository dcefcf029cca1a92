#!/usr/bin/env bash
# The one test command: installs what is needed, builds every target and runs every suite
# (the sources' format, native, sanitizers, ThreadSanitizer, the fuzz targets over their seeds,
# Windows cross build, browser, Wine). Ends with a summary line.
# PIO_TEST_PHASES (space-separated: format native asan tsan fuzz win32 browser wine) runs a subset.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
phases=${PIO_TEST_PHASES:-"format native asan tsan fuzz win32 browser wine"}
jobs=$(nproc)

bash scripts/setup.sh || { echo "setup failed"; echo "test: 0 passed, 1 failed"; exit 1; }

passed=0
failed=0
report() { echo "== $1: $2 passed, $3 failed"; passed=$((passed + $2)); failed=$((failed + $3)); }

# Counts from ctest's closing line ("95% tests passed, 1 tests failed out of 20").
run_ctest() {  # name, dir, extra ctest arguments...
  local name=$1 dir=$2
  local log="$dir/ctest-$name.log"
  shift 2
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600 "$@") 2>&1 | tee "$log" | grep -E '^(.*\*\*\*|[0-9]+% tests|The following|\s+[0-9]+ - )' 
  local total fail
  total=$(grep -oE 'out of [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || echo 0)
  fail=$(grep -oE '[0-9]+ tests failed' "$log" | tail -1 | grep -oE '^[0-9]+' || echo 0)
  [ -z "$total" ] && total=0
  [ -z "$fail" ] && fail=0
  if [ "$total" = 0 ]; then fail=1; fi
  report "$name" $((total - fail)) "$fail"
}

# A suite script (with its arguments) whose last line reads "<name>: N passed, M failed".
run_suite() {
  local name=$1 script=$2 log="build/$1-suite.log"
  shift 2
  bash "$script" "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line p f
  line=$(grep -E "^$name: [0-9]+ passed, [0-9]+ failed" "$log" | tail -1)
  p=$(echo "$line" | grep -oE '[0-9]+ passed' | grep -oE '[0-9]+')
  f=$(echo "$line" | grep -oE '[0-9]+ failed' | grep -oE '[0-9]+')
  p=${p:-0}; f=${f:-0}
  if [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
  report "$name" "$p" "$f"
}

# Line tables only (-g1): stack traces keep their files and lines, and the compiler spends half
# the time it spends on full debug information. The sanitizer builds run at -O1, as their
# makers advise, which compiles in about half the time again.
optimised="-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
sanitized="-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
build() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$dir.configure.log" 2>&1 &&
    cmake --build "$dir" -j"$jobs" >"$dir.build.log" 2>&1
  local rc=$?
  if [ $rc -ne 0 ]; then
    tail -n 60 "$dir.configure.log" "$dir.build.log" 2>/dev/null
  fi
  return $rc
}

mkdir -p build
for phase in $phases; do
  phase_start=$SECONDS
  case $phase in
    format)
      # Every C++ source as .clang-format writes it; the differing files are listed.
      if bash scripts/format-check.sh >build/format.log 2>&1; then report format 1 0
      else grep -v '^format:' build/format.log | head -40; tail -1 build/format.log; report format 0 1; fi ;;
    native)
      if build build/native -DPIO_BENCH=ON "$optimised"; then run_ctest native build/native; else report native-build 0 1; fi ;;
    asan)
      if build build/asan -DPIO_SANITIZE=ON "$sanitized"; then
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
          run_ctest sanitizers build/asan
      else report asan-build 0 1; fi ;;
    tsan)
      # ThreadSanitizer over the in-process tests and one resident that is handed commands over
      # its socket. Reports go to files (one per process), so a child's report is seen too.
      if build build/tsan -DPIO_TSAN=ON "$sanitized"; then
        reports=$root/build/tsan/reports
        rm -rf "$reports" && mkdir -p "$reports"
        export TSAN_OPTIONS="second_deadlock_stack=1 log_path=$reports/tsan suppressions=$root/tests/tsan.supp"
        run_ctest tsan-unit build/tsan -L '^unit$'
        run_ctest tsan-resident build/tsan -R '^ResidentTest\.SubcommandsBesideAResidentAreKeptByItsShutdown$'
        unset TSAN_OPTIONS
        races=$(cat "$reports"/tsan.* 2>/dev/null | grep -c '^SUMMARY: ThreadSanitizer')
        if [ "$races" -gt 0 ]; then
          grep -h '^SUMMARY: ThreadSanitizer' "$reports"/tsan.* | sort | uniq -c
          echo "(the reports: $reports)"
          report tsan-reports 0 "$races"
        fi
      else report tsan-build 0 1; fi ;;
    fuzz)
      # The libFuzzer targets (clang) built and run once over their seed corpora.
      run_suite fuzz scripts/fuzz.sh --seeds ;;
    win32)
      if build build/win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DPIO_TESTS=OFF; then
        report win32-build 1 0
      else report win32-build 0 1; fi ;;
    browser|wine)
      if [ -f "tests/$phase/run.sh" ]; then
        run_suite "$phase" "tests/$phase/run.sh"
      fi ;;
  esac
  echo "== $phase took $((SECONDS - phase_start)) s"
done

echo "test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
