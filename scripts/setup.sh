#!/usr/bin/env bash
# Installs everything the build and the tests need from Debian's packages and the npm
# registry. Idempotent: packages already present are not fetched again.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
want() { for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || need+=("$p"); done; }
# A command that some other package already provides (NodeSource's nodejs carries npm and
# conflicts with Debian's npm package).
want_cmd() { command -v "$1" >/dev/null 2>&1 || want "$2"; }

want cmake g++ make pkg-config libsqlite3-dev libgtest-dev libbenchmark-dev libcurl4-openssl-dev libcpp-httplib-dev zlib1g-dev \
     g++-mingw-w64-i686 chromium firefox-esr nodejs xvfb xauth imagemagick fonts-ipafont-gothic zip python3 \
     nginx \
     stress-ng `# keeps the cores busy for tests/under_load.sh` \
     clang libclang-rt-14-dev `# the fuzz targets' build` \
     clang-format  # the format check
# The install and package check: cpack's dependency list, the unit check, the manual page, lintian.
want dpkg-dev systemd man-db groff-base lintian

want_cmd npm npm

# Wine runs the 32-bit Windows program; it needs the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt_updated=0
fi
# fonts-wine: without it (--no-install-recommends) the title bars' buttons show no glyphs.
want wine wine32:i386 fonts-wine

if [ ${#need[@]} -gt 0 ]; then
  echo "setup: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# SQLite for Pio.exe, compiled in statically: the upstream source of the version the native build
# links (Debian's source package, fetched by apt and pinned here by its checksum), made into the
# one-file form that CMake builds for the Windows target. Kept in .cache/ between runs.
sqlite_version=3.40.1
sqlite_sha256=aaa776260ab4dc976db34aa7891819484c8676b5b2783123ebc6301e2ca5d655
sqlite_dir=.cache/sqlite3-$sqlite_version
if [ ! -f "$sqlite_dir/sqlite3.c" ]; then
  need=()
  want tcl  # its tclsh makes the one-file form
  if [ ${#need[@]} -gt 0 ]; then apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null; fi
  # apt fetches sources only from deb-src entries: the same mirrors as the binary packages.
  if [ ! -f /etc/apt/sources.list.d/pio-deb-src.sources ] && [ ! -f /etc/apt/sources.list.d/pio-deb-src.list ]; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        >/etc/apt/sources.list.d/pio-deb-src.sources
    else
      sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >/etc/apt/sources.list.d/pio-deb-src.list
    fi
    apt-get update -qq
  fi
  work=$(mktemp -d)
  chown _apt "$work" 2>/dev/null || chmod 777 "$work"  # apt downloads as its own user
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && apt-get source -qq --download-only sqlite3 >/dev/null)
  orig="$work/sqlite3_$sqlite_version.orig.tar.xz"
  echo "$sqlite_sha256  $orig" | sha256sum -c --quiet - || { echo "setup: sqlite3 source checksum differs"; exit 1; }
  tar -xJf "$orig" -C "$work"
  (mkdir "$work/make" && cd "$work/make" && "../sqlite3-$sqlite_version/configure" --enable-fts5 >/dev/null &&
   make -j2 sqlite3.c >/dev/null)
  mkdir -p "$sqlite_dir"
  cp "$work/make/sqlite3.c" "$work/make/sqlite3.h" "$sqlite_dir/"
  rm -rf "$work"
  trap - EXIT
fi

# Browser tests: puppeteer-core drives Debian's Chromium and Firefox ESR; nothing downloads a
# browser.
if [ -f tests/browser/package-lock.json ]; then
  if [ ! -d tests/browser/node_modules/puppeteer-core ]; then
    (cd tests/browser && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
echo "setup: ready"
