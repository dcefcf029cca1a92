#!/usr/bin/env bash
# The include direction of the source tree: front ends -> app -> subsystems -> runtime ->
# ui, net and store -> platform. Among the subsystems, patrol and archive use boards and the
# viewer, and the viewer uses maint's texts; nothing uses patrol or archive but app. The store
# reaches the runtime through its own port. Fails with the offending lines when a file
# includes a header of a layer above it.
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
above_runtime="app|patrol|boards|viewer|archive|maint|$front_ends"
forbid platform "runtime|store|net|ui|$above_runtime"
forbid store "net|runtime|ui|$above_runtime"
forbid net "runtime|ui|$above_runtime"
forbid ui "runtime|$above_runtime"
forbid runtime "$above_runtime"
forbid "maint" "viewer|boards|patrol|archive|app|$front_ends"
forbid "viewer boards" "patrol|archive|app|$front_ends"
forbid "patrol archive" "app|$front_ends"
forbid app "$front_ends"

[ "$status" -eq 0 ] && echo "include direction: every include points down"
exit "$status"
