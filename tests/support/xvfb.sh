# Sourced by the suites that need a private X display.
# start_xvfb FIRST LAST: starts Xvfb on the first free display number in FIRST..LAST, waits
# until it listens, and sets `display` (":N") and `xvfb_pid`. Returns 1 when none could start.
start_xvfb() {
  local n
  display=""
  xvfb_pid=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || return 1
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && return 0; sleep 0.1; done
  return 1
}
