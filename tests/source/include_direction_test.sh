#!/usr/bin/env bash
# The layering of the source tree, as the top CMakeLists.txt states it: one `pio_uses(FOLDER
# USED...)` line per folder of src/, from the bottom up, each naming only folders of the lines
# above it (platform is the bottom and uses nothing). The libraries and both front ends link by
# those lines; this holds every folder's quoted includes to exactly its line:
#   - a line that names a folder of a later line (an upward use) fails;
#   - an include of a folder the line does not name (undeclared) fails;
#   - a named folder that no file includes (an allowance nothing needs) fails;
#   - a folder of src/ without a line, a line for no folder, and a front end's program linked
#     by anything but its line fail.
#   include_direction_test.sh SOURCE_ROOT
set -u
root=${1:?usage: include_direction_test.sh SOURCE_ROOT}
src=$root/src
cmake=$root/CMakeLists.txt
status=0

fail() {
  echo "FAIL: $*"
  status=1
}

declare -A uses  # folder -> the folders its line names, space-separated
order=(platform)
uses[platform]=""
while read -r folder used; do
  if [ -n "${uses[$folder]+x}" ]; then
    fail "$folder has more than one line (or is platform, which uses nothing)"
    continue
  fi
  for u in $used; do
    [ "$u" = "$folder" ] && fail "$folder names itself"
    case " ${order[*]} " in
      *" $u "*) ;;
      *) fail "$folder uses $u, which is not on a line above it (an upward or unknown use)" ;;
    esac
  done
  uses[$folder]=$used
  order+=("$folder")
done < <(sed -nE 's/^pio_uses\(([a-z0-9_]+)((\s+[a-z0-9_]+)*)\)\s*$/\1\2/p' "$cmake")

# The front ends' programs link by their lines only.
linked=$(grep -nE '^\s*target_link_libraries\((pio|Pio)\s.*\bpio_[a-z]' "$cmake")
[ -n "$linked" ] && fail "a front end's program names libraries beside its pio_uses line:"$'\n'"$linked"

folders=()
for dir in "$src"/*/; do folders+=("$(basename "$dir")"); done
for f in "${order[@]}"; do
  case " ${folders[*]} " in
    *" $f "*) ;;
    *) fail "a pio_uses line for $f, which is no folder of src/" ;;
  esac
done

for f in "${folders[@]}"; do
  if [ -z "${uses[$f]+x}" ]; then
    fail "src/$f has no pio_uses line"
    continue
  fi
  # file:line:folder for every quoted include that names a folder.
  includes=$(cd "$src" && grep -rnoE '^\s*#\s*include\s*"[a-z0-9_]+/' "$f" | sed -E 's/#\s*include\s*"//; s/\/$//; s/:\s*/:/2')
  included=""
  while IFS= read -r hit; do
    [ -z "$hit" ] && continue
    dir=${hit##*:}
    [ "$dir" = "$f" ] && continue
    case " ${folders[*]} " in
      *" $dir "*) ;;
      *)
        fail "$hit: names no folder of src/"
        continue
        ;;
    esac
    case " ${uses[$f]} " in
      *" $dir "*) included="$included $dir" ;;
      *) fail "${hit%:*} includes $dir, which the line of $f does not name" ;;
    esac
  done <<<"$includes"
  for u in ${uses[$f]}; do
    case " $included " in
      *" $u "*) ;;
      *) fail "the line of $f names $u, but no file of src/$f includes it" ;;
    esac
  done
done

[ "$status" -eq 0 ] && echo "include direction: every folder includes exactly what its pio_uses line names"
exit "$status"
