#!/usr/bin/env bash
# The server install as an administrator does it: `cmake --install` into a prefix of its own
# (the unit must start the program installed there, and systemd must accept the unit), the
# manual page naming every command `pio --help` lists, and the Debian package built by cpack:
# its contents, its dependencies, an install into a scratch root and its removal, and lintian
# without errors.
#   install_test.sh BUILD_DIR
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# --- cmake --install into an unusual prefix
prefix="$work/some prefix 100%"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
unit="$prefix/lib/systemd/user/pio.service"
[ -f "$unit" ] || fail "no unit at $unit"
grep -qxF "ExecStart=\"${prefix//%/%%}/bin/pio\" --data %h/pio-data --init" "$unit" || fail "unit does not start $prefix/bin/pio: $(grep ExecStart "$unit")"
grep -qE "^(Wants|Requires|After)=.*network-online" "$unit" && fail "the user unit waits for network-online.target, which a user manager lacks"
# The manual page it names is under the scratch prefix, not where man looks.
systemd-analyze verify --man=no "$unit" || fail "systemd-analyze verify rejects the installed unit"
man1="$prefix/share/man/man1/pio.1.gz"
[ -f "$man1" ] || fail "no manual page at $man1"

# --- the manual page and the program's help agree: every usage line is in it, word for word
page=$(gzip -dc "$man1" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g')
help=$("$prefix/bin/pio" --help) || fail "pio --help"
commands=$(printf '%s\n' "$help" | sed -n 's/^       pio \([a-z][a-z-]*\).*/\1/p' | grep -v '^COMMAND$' | sort -u)
[ "$(printf '%s\n' "$commands" | wc -l)" -ge 10 ] || fail "pio --help lists too few commands: $commands"
for c in $commands; do
  usage=$("$prefix/bin/pio" "$c" --help | sed -n 's/^usage: //p')
  [ -n "$usage" ] || fail "pio $c --help shows no usage"
  printf '%s\n' "$page" | grep -qxF ".B $usage" || fail "the manual page lacks the usage of $c: $usage"
done
for part in "EXIT STATUS" "ENVIRONMENT" "SIGNALS" "FILES" "--version" "--force"; do
  printf '%s\n' "$page" | grep -qF -- "$part" || fail "the manual page does not mention $part"
done
LANG=C.UTF-8 man -l "$man1" >/dev/null 2>"$work/man.err" || fail "man cannot show the page"
[ -s "$work/man.err" ] && { cat "$work/man.err"; fail "man warns about the page"; }

# --- the Debian package
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb") >"$work/cpack.log" 2>&1 ||
  { tail -20 "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(ls "$work"/deb/pio_*_amd64.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no pio_<version>_amd64.deb in $(ls "$work/deb")"
version=$("$prefix/bin/pio" --version | sed -n 's/^pio //p')
[ "$(basename "$deb")" = "pio_${version}_amd64.deb" ] || fail "package named $(basename "$deb"), version $version"
contents=$(dpkg-deb --contents "$deb") || fail "dpkg-deb --contents"
for f in ./usr/bin/pio ./usr/lib/systemd/user/pio.service ./usr/share/man/man1/pio.1.gz \
         ./usr/share/doc/pio/copyright ./usr/share/doc/pio/changelog.gz; do
  printf '%s\n' "$contents" | awk '{print $6}' | grep -qx "$f" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
printf '%s\n' "$depends" | grep -q 'libcurl4' || fail "the package does not depend on libcurl: $depends"

# Into a scratch root: dpkg's own database there, dependencies taken as present.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root() { dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --log=/dev/null "$@"; }
dpkg_root -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i into a scratch root"; }
[ -x "$root/usr/bin/pio" ] || fail "pio not installed in the scratch root"
grep -qxF 'ExecStart="/usr/bin/pio" --data %h/pio-data --init' "$root/usr/lib/systemd/user/pio.service" || fail "the package's unit does not start /usr/bin/pio"
dpkg_root -r pio >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
left=$(cd "$root" && find usr -type f 2>/dev/null)
[ -z "$left" ] || fail "files left after removal: $left"

if command -v lintian >/dev/null; then
  lintian --no-cfg "$deb" >"$work/lintian.log" 2>&1
  if grep -q '^E: ' "$work/lintian.log"; then cat "$work/lintian.log"; fail "lintian reports errors"; fi
else
  fail "lintian is not installed (scripts/setup.sh installs it)"
fi
echo "install: ok"
