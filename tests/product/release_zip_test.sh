#!/usr/bin/env bash
# The release package as a user's extractor sees it: packed by the release script's packing
# step from the profile text the release writes, then read back with a reader that honours the
# zip's UTF-8 name flag (Python's zipfile, as Windows' zip folder, 7-Zip and unzip do). Names
# and bytes must come back exactly as they were staged.
#   release_zip_test.sh PROFILE_TEXT_TOOL
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
mkdir -p "$stage"

"$1" "$stage" >/dev/null || { echo "FAIL: profile-text did not write the profile text"; exit 1; }
printf 'MZ\0\0stand-in for Pio.exe' >"$stage/Pio.exe"
python3 "$root/scripts/package_zip.py" "$work/Pio.zip" "$stage" || { echo "FAIL: packing failed"; exit 1; }

python3 - "$work/Pio.zip" "$stage" <<'PY'
import os, sys, zipfile
package, stage = sys.argv[1], sys.argv[2]
staged = sorted(os.listdir(stage))
if not any(not n.isascii() for n in staged):
    sys.exit("FAIL: the profile text's name is expected to be Japanese: %r" % staged)
with zipfile.ZipFile(package) as z:
    listed = sorted(i.filename for i in z.infolist())
    if listed != staged:
        sys.exit("FAIL: names in the zip %r, staged %r" % (listed, staged))
    for info in z.infolist():
        if not info.filename.isascii() and not info.flag_bits & 0x800:
            sys.exit("FAIL: %r is stored without the UTF-8 flag" % info.filename)
        with open(os.path.join(stage, info.filename), "rb") as f:
            if z.read(info) != f.read():
                sys.exit("FAIL: %r changed in the zip" % info.filename)
print("release zip: %d names as staged" % len(listed))
PY
