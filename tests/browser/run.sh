#!/usr/bin/env bash
# Browser suite of the viewer script, of the archive's catalogue and of a search's results page. The native build writes
# the fixture pages through the
# real conversion and page writer (tests_viewer, FixturePages.WriteForTheBrowserSuite); Node's
# test runner then opens them in Debian's Chromium and Firefox ESR through puppeteer-core
# (engines.mjs; PIO_ENGINES=chromium or firefox runs one engine).
# Last line: "browser: N passed, M failed"; exit status non-zero on any failure.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${PIO_BROWSER_BUILD:-$root/build/native}
out=$root/build/browser-pages
screens=$root/build/screens
log=$root/build/browser-tests.tap

fail() {
  echo "$1"
  echo "browser: 0 passed, 1 failed"
  exit 1
}

mkdir -p "$root/build" "$screens"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build.configure.log" 2>&1 ||
    { tail -n 30 "$build.configure.log"; fail "browser: configure failed"; }
fi
cmake --build "$build" --target tests_viewer tests_archive tests_search -j"$(nproc)" >"$build/browser-build.log" 2>&1 ||
  { tail -n 40 "$build/browser-build.log"; fail "browser: build of the fixture writers failed"; }
PIO_FIXTURE_OUT="$out" "$build/tests/tests_viewer" --gtest_filter='FixturePages.WriteForTheBrowserSuite' \
  >"$root/build/browser-pages.log" 2>&1 || { tail -n 30 "$root/build/browser-pages.log"; fail "browser: fixture pages not written"; }
[ -f "$out/Save/refs/index.html" ] || fail "browser: fixture pages missing"
# The archive's catalogue over program-written pages (tests_archive, CatalogueFixture).
catalogue_out=$root/build/catalogue-pages
# A second one holds the parts of a followed series.
series_out=$root/build/series-pages
PIO_CATALOGUE_OUT="$catalogue_out" PIO_SERIES_CATALOGUE_OUT="$series_out" "$build/tests/tests_archive" \
  --gtest_filter='CatalogueFixture.*' \
  >"$root/build/catalogue-pages.log" 2>&1 || { tail -n 30 "$root/build/catalogue-pages.log"; fail "browser: catalogue fixture not written"; }
[ -f "$catalogue_out/Save/index.html" ] || fail "browser: catalogue fixture missing"
[ -f "$series_out/Save/index.html" ] || fail "browser: series catalogue fixture missing"
# A search's results page over a program-written page (tests_search, SearchFixture).
search_out=$root/build/search-pages
PIO_SEARCH_OUT="$search_out" "$build/tests/tests_search" --gtest_filter='SearchFixture.WriteForTheBrowserSuite' \
  >"$root/build/search-pages.log" 2>&1 || { tail -n 30 "$root/build/search-pages.log"; fail "browser: search fixture not written"; }
[ -f "$search_out/Save/search.html" ] || fail "browser: search fixture missing"

if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) ||
    fail "browser: npm ci failed"
fi

PIO_PAGES="$out/Save" PIO_CATALOGUE="$catalogue_out/Save" PIO_SERIES_CATALOGUE="$series_out/Save" PIO_SEARCH="$search_out/Save" PIO_SCREENS="$screens" \
  node --test --test-concurrency=1 --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=tap --test-reporter-destination="$log" "$here/viewer.test.mjs" "$here/catalogue.test.mjs" \
  "$here/search.test.mjs"
status=$?
pass=$(grep -E '^# pass [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || true)
failed=$(grep -E '^# fail [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || true)
pass=${pass:-0}
failed=${failed:-0}
if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
if [ "$pass" -eq 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
echo "browser: $pass passed, $failed failed"
[ "$failed" -eq 0 ]
