#!/usr/bin/env bash
# Runs a suite (tests/<suite>/run.sh) several times while stress-ng keeps every core busy, as
# on a loaded CI machine, and counts the runs that passed. Each run's log stays in
# build/under-load-<suite>-<k>.log.
# Usage: bash tests/under_load.sh browser|wine [runs]   (default 5 runs)
# Last line: "<suite> under load: N of M runs passed"; exit status non-zero when one failed.
set -uo pipefail
cd "$(dirname "$0")/.."
suite=${1:?usage: tests/under_load.sh browser|wine [runs]}
runs=${2:-5}
[ -f "tests/$suite/run.sh" ] || { echo "no suite tests/$suite/run.sh"; exit 2; }
command -v stress-ng >/dev/null || { echo "stress-ng is missing: bash scripts/setup.sh"; exit 2; }
mkdir -p build

stress-ng --cpu "$(nproc)" --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null' EXIT

passed=0
for k in $(seq 1 "$runs"); do
  log=build/under-load-$suite-$k.log
  bash "tests/$suite/run.sh" >"$log" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] && passed=$((passed + 1))
  echo "run $k: $(tail -n 1 "$log") (exit $rc)"
  [ "$rc" -eq 0 ] || grep -E '✖|^not ok|FAIL|failed' "$log" | head -n 20
done
echo "$suite under load: $passed of $runs runs passed"
[ "$passed" -eq "$runs" ]
