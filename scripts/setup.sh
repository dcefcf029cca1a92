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

want cmake g++ make pkg-config libgtest-dev libbenchmark-dev libcurl4-openssl-dev libcpp-httplib-dev zlib1g-dev \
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

# Browser tests: puppeteer-core drives Debian's Chromium and Firefox ESR; nothing downloads a
# browser.
if [ -f tests/browser/package-lock.json ]; then
  if [ ! -d tests/browser/node_modules/puppeteer-core ]; then
    (cd tests/browser && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
echo "setup: ready"
