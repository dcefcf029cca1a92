#!/usr/bin/env bash
# Checks the C++ sources against .clang-format (Debian's clang-format): lists every file whose
# formatting differs and ends with "format: N files differ of M". Exit 1 when any differs.
#   bash scripts/format-check.sh          check
#   bash scripts/format-check.sh --fix    rewrite the differing files in place
set -uo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "format: clang-format is missing (apt-get install clang-format)"; exit 2; }
fix=0
[ "${1:-}" = --fix ] && fix=1
mapfile -t files < <(git ls-files '*.cpp' '*.h')
differ=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
    differ=$((differ + 1))
    if [ $fix = 1 ]; then clang-format -i "$f"; echo "formatted $f"; else echo "differs: $f"; fi
  fi
done
echo "format: $differ files differ of ${#files[@]}"
[ $fix = 1 ] || [ $differ -eq 0 ]
