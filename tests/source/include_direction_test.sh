#!/usr/bin/env bash
# The include direction of the source tree: front ends -> subsystems -> store and net ->
# platform; the UI port sits under the subsystems that call it and over the platform only
# (the store reaches the runtime through its own port). Fails with the offending lines when a file includes a header of a layer above it.
#   include_direction_test.sh SOURCE_ROOT
set -u
src=${1:?usage: include_direction_test.sh SOURCE_ROOT}/src
status=0

# $1: folders checked; $2: extended regex of the folders their quoted includes may not name.
forbid() {
  local found
  found=$(cd "$src" && grep -rnE "^#include \"($2)/" $1 2>/dev/null)
  if [ -n "$found" ]; then
    echo "FAIL: $1 include a layer above them:"
    echo "$found"
    status=1
  fi
}

front_ends='console|win32app'
subsystems='app|patrol|boards|viewer|archive|maint'
forbid platform "store|net|ui|$subsystems|$front_ends"
forbid "store net" "ui|$subsystems|$front_ends"
forbid ui "$subsystems|$front_ends"
forbid "app runtime store net patrol boards viewer archive maint ui" "$front_ends"

[ "$status" -eq 0 ] && echo "include direction: every include points down"
exit "$status"
