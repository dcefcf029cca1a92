#!/usr/bin/env bash
# End-to-end checks of Pio.exe under Wine on a private Xvfb display, against the fake BBS on
# 127.0.0.1. Builds what it needs, makes a fresh Wine prefix under build/, drives the
# program with the Win32 driver and leaves screenshots in build/screens/.
# Last line: "wine: N passed, M failed"; the exit status is non-zero when a check failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=$root/build
win=$build/win32
work=$build/wine-run
screens=$build/screens
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEARCH=win32 LANG=C.UTF-8 LC_ALL=C.UTF-8

passed=0
failed=0
pids=()
note() { echo "wine: $*"; }
finish() {
  note "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}
die() {  # a step the checks cannot do without
  note "cannot run: $*"
  failed=$((failed + 1))
  finish
}
cleanup() {
  wineserver -k >/dev/null 2>&1
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
}
trap cleanup EXIT

# --- build ----------------------------------------------------------------------------------
mkdir -p "$build" "$screens"
if [ ! -f "$win/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DPIO_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/wine-configure.log" 2>&1 || die "configure failed (build/wine-configure.log)"
fi
cmake --build "$win" -j"$(nproc)" --target Pio wine-driver http-answers >"$build/wine-build.log" 2>&1 ||
  { tail -30 "$build/wine-build.log"; die "cross build failed (build/wine-build.log)"; }

bbs_bin=$build/wine_bbs
if [ ! -x "$bbs_bin" ] || [ -n "$(find tests/wine/wine_bbs.cpp tests/support/fake_bbs.cpp tests/support/gone_thread_pages.cpp tests/support/fake_bbs.h tests/net/misbehaving_answers.h tests/net/head_answers.h -newer "$bbs_bin")" ]; then
  # The server code holds no Japanese literals and includes <chrono>: UTF-8 execution charset.
  g++ -std=c++20 -O1 -Itests -c tests/support/fake_bbs.cpp -o "$build/wine_fake_bbs.o" &&
    g++ -std=c++20 -O1 -Itests -finput-charset=UTF-8 -fexec-charset=CP932 -c tests/support/gone_thread_pages.cpp -o "$build/wine_gone_pages.o" &&
    g++ -std=c++20 -O1 -Itests -Isrc -finput-charset=UTF-8 -fexec-charset=CP932 -c tests/wine/wine_bbs.cpp -o "$build/wine_bbs.o" &&
    g++ -o "$bbs_bin" "$build/wine_bbs.o" "$build/wine_fake_bbs.o" "$build/wine_gone_pages.o" $(pkg-config --libs cpp-httplib 2>/dev/null) -lz -lpthread ||
    die "could not build the fake BBS server"
fi

# --- display, prefix, server ----------------------------------------------------------------
source "$root/tests/support/xvfb.sh"
start_xvfb 90 140
started=$?
[ -n "$xvfb_pid" ] && pids+=("$xvfb_pid")
[ -n "$display" ] || die "no free X display"
[ "$started" -eq 0 ] || die "Xvfb did not start on $display"
export DISPLAY=$display

rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1 || die "wineboot failed"
# The Japanese UI font by a free stand-in, and one virtual desktop that every program of the
# prefix (the program under test and the driver) shares, with window frames.
reg=$build/wine-settings.reg
{
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
  printf '"ＭＳ Ｐゴシック"="IPAPGothic"\n"ＭＳ ゴシック"="IPAGothic"\n"MS UI Gothic"="IPAPGothic"\n\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n"Desktop"="Default"\n\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"Default"="1024x768"\n'
} | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
wine regedit "$reg" >/dev/null 2>&1 || die "regedit failed"
wineserver -w
# Start the session's helpers (wineserver, services, the desktop) from here with their output
# going to a file: started later from a check, they would inherit the pipe of its $(...).
wineserver -p >/dev/null 2>&1
wine explorer /desktop=Default,1024x768 >"$build/wine-desktop.log" 2>&1 &
pids+=($!)

rm -f "$build/wine_bbs.port" "$build/wine_bbs.port.release" "$build/wine_bbs.requests" "$build/wine_bbs.grow"
"$bbs_bin" "$build/wine_bbs.port" "$build/wine_bbs.requests" "$build/wine_bbs.grow" &
pids+=($!)
for _ in $(seq 100); do [ -s "$build/wine_bbs.port" ] && break; sleep 0.1; done
[ -s "$build/wine_bbs.port" ] || die "the fake BBS did not start"
base="http://127.0.0.1:$(cat "$build/wine_bbs.port")"
export PIO_MENU_URL="$base/bbstable.html" PIO_BOARD_DOMAINS="127.0.0.1:" PIO_UPDATE_URL="$base/pio/" PIO_TIME_SCALE=60

rm -rf "$work" "$screens"/wine-*.png
mkdir -p "$work"
cp "$win/Pio.exe" "$work/"
cd "$work"

# --- helpers --------------------------------------------------------------------------------
drv() { timeout 300 wine "$win/driver.exe" "$@"; }
check() {  # name, command...
  local name=$1; shift
  local out
  if out=$("$@" 2>&1); then
    passed=$((passed + 1)); echo "  ok   $name"
  else
    failed=$((failed + 1)); echo "  FAIL $name"; [ -n "$out" ] && echo "$out" | sed 's/^/       /'
  fi
}
shot() {  # file, window caption
  local r
  r=$(drv rect "$2") || { echo "  (no window \"$2\" for $1)"; return; }
  set -- "$1" $r
  import -window root -crop "${4}x${5}+${2}+${3}" +repage "$screens/wine-$1.png" 2>/dev/null
}
wait_file() {  # path, seconds
  local i
  for i in $(seq $(($2 * 10))); do [ -e "$1" ] && return 0; sleep 0.1; done
  echo "no file $1 after $2 s"; return 1
}
centred() {  # dialog, owner: the dialog's centre within a pixel of its owner's
  local d o
  d=($(drv rect "$1")) && o=($(drv rect "$2")) || { echo "no window"; return 1; }
  local dx=$((2 * d[0] + d[2] - 2 * o[0] - o[2])) dy=$((2 * d[1] + d[3] - 2 * o[1] - o[3]))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] || { echo "dialog at ${d[*]}, owner at ${o[*]}"; return 1; }
}
contains() { grep -qF -- "$2" <<<"$1" || { echo "expected \"$2\" in:"; echo "$1"; return 1; }; }
sjis_field() { dd if="$1" bs=1 skip="$2" count="$3" 2>/dev/null | tr -d '\0' | iconv -f CP932 -t UTF-8; }
dismiss_box() {  # caption: answers a message box if one is open
  if timeout 20 wine "$win/driver.exe" msgbox 300 >/dev/null 2>&1; then drv click "$1" 1 >/dev/null 2>&1 || drv click "$1" 2 >/dev/null 2>&1; fi
}
# A state that follows a message the program handles in its own time (a busy machine delays
# it): the command is repeated until it succeeds, for up to SECONDS.
until_ok() {  # seconds, command...
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || { "$@"; return 1; }
    sleep 0.1
  done
}
wait_enabled() {  # caption: waits until the window takes input again
  until_ok 30 wine "$win/driver.exe" enabled "$1" 0 || { echo "\"$1\" stays disabled"; return 1; }
}
wait_disabled() {  # caption: waits until a modal window holds it
  until_ok 30 bash -c "! wine '$win/driver.exe' enabled '$1' 0" || { echo "\"$1\" stays enabled"; return 1; }
}
wait_focus() {  # caption, control id: waits until that control has the keyboard focus
  until_ok 30 bash -c "[ \"\$(wine '$win/driver.exe' focus '$1')\" = $2 ]" || { echo "focus not in $2 of \"$1\""; return 1; }
}

MAIN="MOSSKAPER 「ピオ」"
SHOW="Show"

# --- the HTTP adapter ---------------------------------------------------------------------------
echo "wine: checks (display $display, BBS $base)"
# The same misbehaving answers and size checks as the native suite's tables, through WinINet.
check "WinINet takes, refuses and reports the answers libcurl does" timeout 300 wine "$win/http_answers.exe" "$base"

# --- start-up ---------------------------------------------------------------------------------
wine Pio.exe >"$build/wine-pio1.log" 2>&1 &
check "main window appears" drv wait-visible "$MAIN" 60000
check "start-up phase 1 logged" drv wait-text "$MAIN" 1004 "実行の準備をします。" 20000
check "connection confirmed" drv wait-text "$MAIN" 1004 "インターネット接続を確認" 20000
check "start-up phase 2 logged" drv wait-text "$MAIN" 1004 "板常駐とスレ巡回の開始..." 20000
check "board radio checked at start" drv checked "$MAIN" 1006
check "NagatoYuki greets in its pane" drv wait-text "$SHOW" 1004 "起動完了。指示を請う。" 20000
check "TainakaRitsu greets in its pane" drv wait-text "$SHOW" 1019 "起動できたよ！" 20000
check "IzumiKonata greets in its pane" drv wait-text "$SHOW" 1020 "起きたぁ～今行く～" 20000
check "board table downloaded" wait_file Cache/ita.bbs 30
check "debug window hidden at start" drv wait-hidden "$SHOW" 2000
check "Debug box shows the debug window" drv check "$MAIN" 1009 1
check "debug window visible" drv wait-visible "$SHOW" 5000
shot debug "$SHOW"
drv close "$SHOW" >/dev/null
check "debug window refuses to close" drv visible "$SHOW"
check "Debug box hides it again" drv check "$MAIN" 1009 0
check "debug window hidden" drv wait-hidden "$SHOW" 5000
shot main "$MAIN"
# The menu cannot be read from another process under Wine: it is checked on this picture.
drv open-menu "$MAIN" >/dev/null
if drv wait-menu open 10000 >/dev/null; then
  import -window root -crop 400x440+0+0 +repage "$screens/wine-menu.png" 2>/dev/null
else
  echo "  (no popup menu for the menu picture)"
fi
# Escape closes the popup, a second one leaves the menu bar.
drv key "$MAIN" 27 >/dev/null
drv wait-menu closed 10000 >/dev/null
drv key "$MAIN" 27 >/dev/null

# --- second copy ---------------------------------------------------------------------------
wine Pio.exe >"$build/wine-pio2.log" 2>&1 &
second=$!
box=$(drv msgbox 60000)
check "second copy shows the duplicate box" contains "$box" "終了要求を受信しました。多重起動のようです。"
drv click "ピオ" 1 >/dev/null 2>&1 || drv click "ピオ" 2 >/dev/null 2>&1
check "second copy ends" bash -c "for i in \$(seq 600); do kill -0 $second 2>/dev/null || exit 0; sleep 0.1; done; exit 1"
check "one main window left" bash -c "[ \"\$(wine '$win/driver.exe' count '$MAIN')\" = 1 ]"
check "running copy logged the warning and runs on" drv wait-text "$MAIN" 1004 "マスター、ピオの多重起動は禁止ですよ。" 20000

# --- tray icon -------------------------------------------------------------------------------
drv minimize "$MAIN" >/dev/null
check "minimised window goes into the tray" drv wait-hidden "$MAIN" 5000
dismiss_box "ピオ"  # "アイコン追加に失敗！" if the icon could not be added
# Posted messages are handled in order: once the about window (a menu command posted after
# the mouse move) is up, the move has been handled, and the window must still be hidden.
ignored_move() {
  drv post "$MAIN" 4096 1 512 >/dev/null  # AM_TRAY, mouse move over the icon
  drv command "$MAIN" 1041 >/dev/null
  drv wait-visible "ソフトについて" 10000 || { echo "the posted messages were not handled"; return 1; }
  ! drv visible "$MAIN" || { echo "a mouse move restored the window"; return 1; }
}
check "other mouse events on the icon are ignored" ignored_move
drv click "ソフトについて" 1001 >/dev/null
check "about window closes while in the tray" drv wait-gone "ソフトについて" 10000
drv post "$MAIN" 4096 1 513 >/dev/null  # AM_TRAY, left button down
check "a press on the tray icon restores the window" drv wait-visible "$MAIN" 5000

# --- board registration ----------------------------------------------------------------------
ITA="板登録"
drv click "$MAIN" 1001 >/dev/null
check "board dialog opens" drv wait-visible "$ITA" 10000
check "board dialog opens centred on the main window" centred "$ITA" "$MAIN"
check "main window disabled while the dialog is open" wait_disabled "$MAIN"
check "board dialog starts in the address" wait_focus "$ITA" 1004
drv set "$ITA" 1021 "ピオピオピオピオピオピオピオピオピオピオ" >/dev/null
check "keyword edit keeps 30 Shift_JIS bytes" bash -c "[ \"\$(wine '$win/driver.exe' get '$ITA' 1021)\" = 'ピオピオピオピオピオピオピオピ' ]"
drv set "$ITA" 1021 "" >/dev/null
drv click "$ITA" 1001 >/dev/null
box=$(drv msgbox 10000)
check "board without a title refused" contains "$box" "入力項目が不十分か、板URL間違ってるよ。"
check "the refusal holds the dialog until answered" wait_disabled "$ITA"
dismiss_box "vip"
check "board dialog usable after the refusal" wait_enabled "$ITA"
drv set "$ITA" 1004 "$base/news/" >/dev/null
check "board title shown from the board list" drv wait-text "$ITA" 1003 "ニュース速報" 20000
drv set "$ITA" 1019 "ピオテスト" >/dev/null
shot dialog-ita "$ITA"
drv click "$ITA" 1001 >/dev/null
check "board dialog closes after 登録！" drv wait-gone "$ITA" 10000
check "board record written" bash -c 'ls Cache/*.ita >/dev/null 2>&1'
check "main window enabled again" drv enabled "$MAIN" 0

# --- thread registration -----------------------------------------------------------------------
SURE="スレ登録"
drv click "$MAIN" 1005 >/dev/null
check "thread dialog opens" drv wait-visible "$SURE" 10000
check "thread dialog starts in the address" wait_focus "$SURE" 1004
# Typed key by key: every key changes the address, and only its final slash completes it.
drv type "$SURE" 1004 "$base/test/read.cgi/news/1111111111/" >/dev/null
check "thread title fetched" drv wait-text "$SURE" 1025 "ピオ観察スレ" 20000
shot dialog-sure "$SURE"
drv click "$SURE" 1001 >/dev/null
check "thread dialog closes after 登録！" drv wait-gone "$SURE" 10000
check "thread records written" bash -c 'ls Cache/*.sure Cache/*.cch >/dev/null 2>&1'
# The same thread again: the question is as before, and Yes replaces the thread's record
# rather than adding a second one (two records would patrol it twice into two folders).
drv click "$MAIN" 1005 >/dev/null
check "thread dialog opens again" drv wait-visible "$SURE" 10000
drv type "$SURE" 1004 "$base/test/read.cgi/news/1111111111/" >/dev/null
check "thread title fetched again" drv wait-text "$SURE" 1025 "ピオ観察スレ" 20000
drv click "$SURE" 1001 >/dev/null
box=$(drv msgbox 10000)
check "a tracked thread gets the question" contains "$box" "そのスレ、既に追跡中 or スキップ指定されてる。強制登録する?"
drv click "ピオ" 6 >/dev/null  # IDYES
check "thread dialog closes after Yes" drv wait-gone "$SURE" 10000
check "Yes leaves one record of the thread" bash -c \
  '[ "$(grep -la "read.cgi/news/1111111111/" Cache/*.cch | wc -l)" = 1 ] && [ "$(grep -la "read.cgi/news/1111111111/" Cache/*.sure | wc -l)" = 1 ]'

# --- options -------------------------------------------------------------------------------------
OPT="設定"
drv command "$MAIN" 1046 >/dev/null
check "options dialog opens" drv wait-visible "$OPT" 10000
check "love call enables the edits" drv check "$OPT" 1009 1
check "love call puts the focus in the handle" wait_focus "$OPT" 1004
drv set "$OPT" 1004 "ピオ使い" >/dev/null
drv set "$OPT" 1019 "Pio16trip" >/dev/null
drv check "$OPT" 1006 1 >/dev/null
shot dialog-option "$OPT"
drv click "$OPT" 1001 >/dev/null
check "options dialog closes after 完了" drv wait-gone "$OPT" 10000
check "love call stored" bash -c '[ "$(od -An -tu1 -j8 -N1 Cache/Setting.ini | tr -d " ")" = 1 ]'
check "handle stored" bash -c "[ \"\$(dd if=Cache/Setting.ini bs=1 skip=9 count=51 2>/dev/null | tr -d '\\0' | iconv -f CP932 -t UTF-8)\" = 'ピオ使い' ]"
check "KByte unit stored" bash -c '[ "$(od -An -tu1 -j416 -N1 Cache/Setting.ini | tr -d " ")" = 1 ]'

# --- dialogs closed without their action ----------------------------------------------------------
# Each dialog once by its cancel button (1018) and once by the window's own close box: it goes,
# and the main window takes input again, so the next dialog opens from its button.
drv click "$MAIN" 1008 >/dev/null
check "options dialog opens from its button" drv wait-visible "$OPT" 10000
drv set "$OPT" 1004 "取り消す名前" >/dev/null
for how in cancel close; do
  for spec in "$OPT 1008" "$ITA 1001" "$SURE 1005"; do
    cap=${spec% *}
    if ! drv visible "$cap"; then
      drv click "$MAIN" "${spec##* }" >/dev/null
      check "$cap dialog opens again" drv wait-visible "$cap" 10000
    fi
    if [ "$how" = cancel ]; then drv click "$cap" 1018 >/dev/null; else drv close "$cap" >/dev/null; fi
    check "$cap dialog closed by $how" drv wait-gone "$cap" 10000
    check "main window enabled after $cap $how" wait_enabled "$MAIN"
  done
done
drv click "$MAIN" 1008 >/dev/null
check "options dialog opens after the others closed" drv wait-visible "$OPT" 10000
check "cancelled handle not taken" bash -c "[ \"\$(wine '$win/driver.exe' get '$OPT' 1004)\" = 'ピオ使い' ]"
drv close "$OPT" >/dev/null
check "options dialog closed by close" drv wait-gone "$OPT" 10000
check "main window usable: Debug box works" drv check "$MAIN" 1009 1
check "debug window shown after the dialogs" drv wait-visible "$SHOW" 5000
drv check "$MAIN" 1009 0 >/dev/null
check "debug window hidden after the dialogs" drv wait-hidden "$SHOW" 5000

# --- about ---------------------------------------------------------------------------------------
ABOUT="ソフトについて"
drv command "$MAIN" 1041 >/dev/null
check "about window opens" drv wait-visible "$ABOUT" 10000
check "about window shows 16" drv wait-text "$ABOUT" 1011 "16" 5000
check "about window at the corner" bash -c "wine '$win/driver.exe' rect '$ABOUT' | grep -q '^-1 -1 '"
shot dialog-about "$ABOUT"
drv click "$ABOUT" 1001 >/dev/null
check "about window closes" drv wait-gone "$ABOUT" 10000

# --- archive dialog: close refused while busy ------------------------------------------------------
DAT="DAT落ちSAVEフォルダ内の処理"
# The version check holds the commander until the server's reply is released below, so the
# deletion queued behind it is still pending when the close is pressed, however slowly the
# machine gets there.
drv command "$MAIN" 1048 >/dev/null
drv command "$MAIN" 1045 >/dev/null
check "archive dialog opens" drv wait-visible "$DAT" 10000
drv click "$DAT" 1005 >/dev/null
shot dialog-datdown "$DAT"
drv click "$DAT" 1037 >/dev/null
box=$(drv msgbox 30000)
check "close refused while busy" contains "$box" "マスター、命令実行中ですよ。終わるまで待ってください。"
drv click "ピオ" 1 >/dev/null 2>&1 || drv click "ピオ" 2 >/dev/null 2>&1
check "dialog still open" drv visible "$DAT"
touch "$build/wine_bbs.port.release"
check "skip deletion finishes" drv wait-text "$DAT" 1025 "完了" 60000
drv click "$DAT" 1037 >/dev/null
check "archive dialog closes when idle" drv wait-gone "$DAT" 10000
check "version check answered" drv wait-text "$MAIN" 1004 "バージョンアップ必要無し。" 60000

# --- patrol and shutdown -----------------------------------------------------------------------------
check "registered thread saved" wait_file "Save/ピオ観察スレ/index.html" 120
check "searched thread saved" wait_file "Save/ピオテスト新着スレ/index.html" 120

# --- a courteous patrol ----------------------------------------------------------------------------
# The fake BBS logs every request ("METHOD PATH range=… status=… body=…") and grows the
# registered thread by one post when asked.
reqlog=$build/wine_bbs.requests
DATP=/news/dat/1111111111.dat
after_grow() { sed -n '/^grow$/,$p' "$reqlog" | grep -F " $DATP "; }
page_has_post4() { iconv -f CP932 -t UTF-8 "Save/ピオ観察スレ/index.html" 2>/dev/null | grep -q "その4"; }
wait_for() {  # seconds, command...: polls until the command succeeds
  local n=$1 i; shift
  for i in $(seq $((n * 10))); do "$@" && return 0; sleep 0.1; done
  echo "not seen within $n s: $*"; return 1
}
delta_fetched() {  # one ranged request answered 206 with the copy's last line again and the new post
  local line want
  line=$(after_grow | grep -F "status=206" | head -1)
  want=$(($(curl -s "$base$DATP" | LC_ALL=C sed -n 3p | wc -c) + $(wc -c <"$build/wine-post4.txt")))
  [ -n "$line" ] || { echo "no 206 after the growth:"; after_grow; return 1; }
  [[ "$line" == *" body=$want" ]] || { echo "delta of $want bytes expected: $line"; return 1; }
  # With header-only size checks no GET without a range reaches the dat after the growth.
  if grep -q "^HEAD " "$reqlog" && after_grow | grep "^GET " | grep -qF " range=- "; then
    echo "a whole download after the growth:"; after_grow; return 1
  fi
}
copy_is_server_dat() {  # the raw dat kept beside the record is the server's file
  curl -s "$base$DATP" >"$build/wine-server.dat"
  local f; for f in Cache/*.dat; do cmp -s "$f" "$build/wine-server.dat" && return 0; done
  echo "no Cache/*.dat equals the server's dat"; ls -l Cache/*.dat; return 1
}
check "unchanged visit asks only for the size" drv wait-text "$SHOW" 1020 "DATのサイズ変化なし。" 60000
check "size check is a header request" grep -q "^HEAD $DATP " "$reqlog"
# Logged after the typed address's requests were all handled (the registration came after them).
# Typed twice (the registration, then the one answered Yes): one fetch each, none per key.
check "typed address fetched its first-post page once per typing" \
  bash -c "[ \"\$(grep -c '^GET /test/read.cgi/news/1111111111/1 ' '$reqlog')\" = 2 ]"
# Between the first download and the growth only size checks reach the dat: no body.
check "unchanged visit transfers no body" bash -c "[ \"\$(grep -F ' $DATP ' '$reqlog' | grep '^GET ' | grep -vc 'body=0\$')\" = 1 ]"
printf '%s' "名無しさん<>sage<>2009/01/05(月) 07:04:00 ID:Wine0004<> ピオの様子を見に来ました。その4 <>" |
  iconv -f UTF-8 -t CP932 >"$build/wine-post4.txt" && printf '\n' >>"$build/wine-post4.txt"
touch "$build/wine_bbs.grow"
check "thread grows on the server" wait_for 10 grep -qx grow "$reqlog"
check "grown thread's new post on its page" wait_for 120 page_has_post4
wait_for 10 grep -q "status=206" "$reqlog" >/dev/null  # the server writes its log every 100 ms
check "grown thread fetched as a delta (206 of the last line and the new bytes)" delta_fetched
check "dat copy beside the record is the server's dat" copy_is_server_dat
check "unchanged subject list answered 304" wait_for 60 grep -q "^GET /news/subject.txt range=- status=304 body=0\$" "$reqlog"

# --- search window -------------------------------------------------------------------------------
# The grown post of the registered thread is in the index by now (its page was written): the
# window opened from the menu finds it, lists it, and opens its page at the post. The browser
# is a stand-in (the driver) that writes down the address it was given.
SEARCH="検索"
opens=$build/wine-opens.txt
search_lists() {  # the hits listed hold the line
  local listed; listed=$(wine "$win/driver.exe" list "$SEARCH" 1000)
  contains "$listed" "$1"
}
opened_at_post() {  # count: that many opens, each of the registered thread's page at post 4
  local want="file:///Z:$work/Save/ピオ観察スレ/index.html#n4"
  [ "$(grep -c . "$opens" 2>/dev/null)" = "$1" ] || { echo "opens:"; cat "$opens" 2>/dev/null; return 1; }
  [ "$(grep -cxF -- "$want" "$opens")" = "$1" ] || { echo "expected $want; opened:"; cat "$opens"; return 1; }
}
search_window_checks() {
  rm -f "$opens"
  local browser="\"$(winepath -w "$win/driver.exe")\" record-open \"$(winepath -w "$opens")\" \"%1\"" key
  for key in 'HKCR\http\shell\open\command' 'HKCR\htmlfile\shell\open\command'; do
    wine reg add "$key" /ve /d "$browser" /f >/dev/null 2>&1
  done
  drv command "$MAIN" 1050 >/dev/null
  check "search window opens from the menu" drv wait-visible "$SEARCH" 10000
  check "main window disabled while searching" wait_disabled "$MAIN"
  check "search window starts in the query" wait_focus "$SEARCH" 1004
  drv type "$SEARCH" 1004 "その4" >/dev/null
  drv set "$SEARCH" 1021 "Wine0003" >/dev/null
  drv key "$SEARCH" 13 >/dev/null
  check "a filter that no hit passes finds nothing" drv wait-text "$SEARCH" 1003 "見つからなかったよ。" 20000
  drv set "$SEARCH" 1021 "Wine0004" >/dev/null
  drv key "$SEARCH" 13 >/dev/null
  check "Enter in the query lists the post" until_ok 20 search_lists "ピオ観察スレ >>4"
  check "the hit's line marks the match" search_lists "[その4]"
  check "results page written" bash -c "grep -qF 'index.html#%23r4' Save/search.html"
  shot search "$SEARCH"
  local row
  row=$(wine "$win/driver.exe" list "$SEARCH" 1000 | grep -nF "ピオ観察スレ >>4" | head -1 | cut -d: -f1)
  drv click-item "$SEARCH" 1000 $((${row:-1} - 1)) >/dev/null
  check "a click on the hit moves the focus to the list" wait_focus "$SEARCH" 1000
  drv key "$SEARCH" 13 >/dev/null
  check "Enter on the hit opens its page at the post" until_ok 20 opened_at_post 1
  drv click-item "$SEARCH" 1000 $((${row:-1} - 1)) 2 >/dev/null
  check "a double-click on the hit opens it again" until_ok 20 opened_at_post 2
  drv key "$SEARCH" 27 >/dev/null
  check "Escape closes the search window" drv wait-gone "$SEARCH" 10000
  check "main window enabled after the search" wait_enabled "$MAIN"
}
search_window_checks
# --- an alert's balloon from the tray ----------------------------------------------------------------
# With the alerts on and an alert word, a post holding the word that arrives while the window
# sits in the tray is a balloon from the icon: the shell's balloon shows the post's text.
alert_balloon() {
  rm -f "$build/wine-balloon.txt"
  drv command "$MAIN" 1046 >/dev/null
  drv wait-visible "$OPT" 10000 >/dev/null || { echo "no options dialog"; return 1; }
  drv checked "$OPT" 1034 && { echo "alerts on before they were turned on"; return 1; }
  drv check "$OPT" 1034 1 >/dev/null
  drv set "$OPT" 1036 "その5" >/dev/null
  drv click "$OPT" 1001 >/dev/null
  drv wait-gone "$OPT" 10000 >/dev/null || { echo "options dialog stays"; return 1; }
  grep -qa "^alerts=on" Cache/Follow.ini || { echo "alerts not stored:"; cat Cache/Follow.ini; return 1; }
  drv minimize "$MAIN" >/dev/null
  drv wait-hidden "$MAIN" 5000 >/dev/null || { echo "the window did not go into the tray"; return 1; }
  touch "$build/wine_bbs.grow"
  drv wait-balloon "ピオの様子を見に来ました。その5" 180000 >"$build/wine-balloon.txt" || return 1
  import -window root "$screens/wine-balloon.png" 2>/dev/null
}
check "an alert word's post shows its text in a balloon from the tray icon" alert_balloon
[ -s "$build/wine-balloon.txt" ] && echo "       (the balloon said: $(cat "$build/wine-balloon.txt"))"
drv post "$MAIN" 4096 1 513 >/dev/null  # AM_TRAY, left button down: back from the tray
check "the window comes back from the tray after the balloon" drv wait-visible "$MAIN" 5000
shot balloon-main "$MAIN"

shot main-running "$MAIN"
marker=$build/wine-close.marker
touch "$marker"
# A file written from now on must read as newer than the marker, however coarse the clock
# of the file system: wait until a fresh file does.
check "file times tell writes after the marker" wait_for 5 bash -c "touch '$marker.probe' && [ '$marker.probe' -nt '$marker' ]"
last_log=$(drv close "$MAIN" 1004)
check "program ends" drv wait-gone "$MAIN" 120000
check "shutdown logged 終了準備中..." contains "$last_log" "終了準備中..."
# "全スレッド終了確認" is logged a few milliseconds before the window goes, too late to be
# read from outside; the files below, written after it, show that step ran.
check "Setting.ini written at close" bash -c "[ Cache/Setting.ini -nt '$marker' ] && [ \$(stat -c %s Cache/Setting.ini) = 420 ]"
check "AllUrl.txt written at close" bash -c "[ Cache/AllUrl.txt -nt '$marker' ] && grep -q 1111111111 Cache/AllUrl.txt"

# --- start with an old settings file ------------------------------------------------------------------
# A version-3 Setting.ini (416 bytes) and an old-layout .cch record in a fresh work folder: the
# version-up dialog converts the settings, leaves the record alone, closes, and start-up goes on.
VUP="バージョンアップ処理"
vup=$build/wine-vup
rm -rf "$vup"
mkdir -p "$vup/Cache"
cp "$win/Pio.exe" "$vup/"
cd "$vup"
python3 - <<'PY' || die "could not write the old settings fixture"
import struct
def field(text, size):
    b = text.encode("cp932")
    return b + bytes(size - len(b))
s = bytearray(416)
s[0:4] = struct.pack("<I", 3)
s[8] = 1
s[9:60] = field("ピオ使い", 51)
s[60:111] = field("Pio3trip", 51)
s[111:213] = field("ピオ使い </b>◆Pio3trip <b>", 102)
s[214:220] = b"\xff" * 6  # not part of the old block's meaning: must not survive
open("Cache/Setting.ini", "wb").write(bytes(s))
h = bytearray(492)
h[0:4] = struct.pack("<I", 492)
h[27:128] = field("http://127.0.0.1/test/read.cgi/old/1000000000/", 101)
open("Cache/1000000000.cch", "wb").write(bytes(h) + b"<dt>old tail</dt>")
PY
cp Cache/1000000000.cch "$build/wine-old.cch"
rm -f "$build/wine-vup-catch.txt"
drv catch-window "$VUP" 120000 >"$build/wine-vup-catch.txt" 2>&1 &
catcher=$!
for _ in $(seq 300); do grep -q watching "$build/wine-vup-catch.txt" 2>/dev/null && break; sleep 0.1; done
wine Pio.exe >"$build/wine-pio3.log" 2>&1 &
check "old settings: main window appears" drv wait-visible "$MAIN" 60000
check "old settings: バージョンアップ？ logged" drv wait-text "$MAIN" 1004 "バージョンアップ？" 20000
check "old settings: start-up goes on after the version-up" drv wait-text "$MAIN" 1004 "板常駐とスレ巡回の開始..." 20000
wait $catcher
caught=$?
check "version-up dialog appeared" bash -c "[ $caught = 0 ] || { cat '$build/wine-vup-catch.txt'; exit 1; }"
check "version-up dialog closed itself" drv wait-gone "$VUP" 10000
check "main window enabled after the version-up" wait_enabled "$MAIN"
vup_settings() {  # what the converted block must hold
  [ "$(stat -c %s Cache/Setting.ini)" = 420 ] || { echo "Setting.ini is $(stat -c %s Cache/Setting.ini) bytes"; return 1; }
  [ "$(od -An -tu2 -N2 Cache/Setting.ini | tr -d ' ')" = 16 ] || { echo "version word $(od -An -tu2 -N2 Cache/Setting.ini)"; return 1; }
  [ "$(od -An -tu1 -j8 -N1 Cache/Setting.ini | tr -d ' ')" = 1 ] || { echo "love call byte lost"; return 1; }
  [ "$(sjis_field Cache/Setting.ini 9 51)" = "ピオ使い" ] || { echo "handle: $(sjis_field Cache/Setting.ini 9 51)"; return 1; }
  [ "$(sjis_field Cache/Setting.ini 60 51)" = "Pio3trip" ] || { echo "trip: $(sjis_field Cache/Setting.ini 60 51)"; return 1; }
  [ "$(sjis_field Cache/Setting.ini 111 102)" = "ピオ使い </b>◆Pio3trip <b>" ] || { echo "love-call name: $(sjis_field Cache/Setting.ini 111 102)"; return 1; }
  [ "$(od -v -An -tu1 -j214 -N206 Cache/Setting.ini | tr -d ' 0\n')" = "" ] || { echo "archive folder, raw dat or unit not cleared"; return 1; }
}
check "Setting.ini converted: 420 bytes, version 16, handle, trip and love call kept" vup_settings
check "old .cch record left as it was" cmp "$build/wine-old.cch" Cache/1000000000.cch
drv close "$MAIN" >/dev/null
check "old settings: program ends" drv wait-gone "$MAIN" 120000
check "converted Setting.ini still right after the close" vup_settings

ls "$screens"/wine-*.png 2>/dev/null | sed 's/^/  screenshot /'
finish
