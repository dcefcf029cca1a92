#!/usr/bin/env bash
# The README's run command as a newcomer meets it, without a display: the demo BBS starts,
# Pio greets, the board table is fetched, the demo thread's page is written and its path
# printed, the catalogue lists it, the series thread is followed to its next part (ピオ's line
# naming both titles, the next part saved, the two linked in the catalogue), the falling thread falls, and Ctrl-C (SIGINT to the whole group) stops everything cleanly.
#   run_command_test.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'kill -KILL -- -$pid 2>/dev/null; rm -rf "$work"' EXIT
out=$work/out.txt err=$work/err.txt

fail() { echo "FAIL: $1"; echo "--- stdout"; cat "$out"; echo "--- stderr"; tail -n 40 "$err"; exit 1; }
wait_for() {  # file, fixed text, seconds
  local i
  for i in $(seq 1 $(($3 * 10))); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  return 1
}

env -u DISPLAY PIO_SKIP_SETUP=1 PIO_SKIP_BUILD=1 PIO_BUILD_DIR="$build" PIO_DATA_DIR="$work/data" \
  setsid bash "$root/scripts/run.sh" >"$out" 2>"$err" </dev/null &
pid=$!

wait_for "$out" "マスター、起動しました。" 60 || fail "no start-up lines"
for greeting in "...起動完了。指示を請う。" "起動できたよ！" "起きたぁ～今行く～"; do
  wait_for "$err" "$greeting" 30 || fail "no greeting '$greeting'"
done
wait_for "$out" "【デモ板】の板、登録したよ。" 5 || fail "the demo board was not registered"
[ -s "$work/data/Cache/ita.bbs" ] || fail "no board table in Cache/ita.bbs"
wait_for "$out" "run: saved page $work/data/Save/ピオのデモスレ　画像もあるよ/index.html" 90 ||
  fail "the demo thread's page path was not printed"
[ -s "$work/data/Save/ピオのデモスレ　画像もあるよ/index.html" ] || fail "the printed page does not exist"
grep -qF "run: catalogue of saved threads $work/data/Save/index.html" "$out" || fail "the catalogue's path was not printed"
# The running program keeps the catalogue: the demo thread is listed (in the data file of the
# threads written lately) once its page is written.
wait_for "$work/data/Save/index-live.js" ',"ピオのデモスレ　画像もあるよ",' 30 || fail "the catalogue does not list the demo thread"
# The series thread reaches its end with a link to its next part: ピオ says so, naming both, and
# tracks and saves the next part, which the catalogue links from the part before.
wait_for "$out" "【デモ観察スレ Part7】の次スレ、【デモ観察スレ Part8】を見つけたよ。追いかけるね♪" 120 ||
  fail "the series thread was not followed to its next part"
wait_for "$out" "run: saved page $work/data/Save/デモ観察スレ Part8/index.html" 60 || fail "the next part was not saved"
series_linked() { cat "$work"/data/Save/index-*.js 2>/dev/null | grep -F ',"デモ観察スレ Part7",' | grep -qF 'Part8"]'; }
for _ in $(seq 1 300); do series_linked && break; sleep 0.1; done
series_linked || fail "the catalogue does not link the series' parts"
# The demo's falling thread falls (its dat answers 404 as a real server's does after 45 s), and
# the catalogue counts it (a row of state "fallen" in one of its data files); no kept dat copy
# holds an error page.
fallen_listed() { cat "$work"/data/Save/index-*.js 2>/dev/null | grep -qF '["fallen",'; }
for _ in $(seq 1 1500); do fallen_listed && break; sleep 0.1; done
fallen_listed || fail "the catalogue counts no fallen thread"
if grep -lF "404 Not Found" "$work"/data/Cache/*.dat 2>/dev/null; then fail "a dat copy holds the 404 page"; fi

kill -INT -- -"$pid"
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running 30 s after Ctrl-C"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc after Ctrl-C"
grep -qF "全処理終了" "$out" || fail "no orderly shutdown"
for farewell in "私の役目は終えた。存在を抹消する。" "バイバイ。また明日。" "ふぅ～疲れた。"; do
  grep -qF -- "$farewell" "$err" || fail "no farewell '$farewell'"
done
[ -s "$work/data/Cache/Setting.ini" ] || fail "Setting.ini not written"
echo "run command: ok"
