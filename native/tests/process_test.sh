#!/usr/bin/env bash
# Starts the real program under a virtual display: the line on standard output, the window's
# title and size, the end of the process when the window closes, and the failure without display.
set -uo pipefail
program=$1
close_window=$2
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export XDG_DATA_HOME="$work/data" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1

# Waits for the program's window; prints its id.
window_of() {
  xdotool search --sync --onlyvisible --pid "$1" --name '^Pendrel$' 2>/dev/null | head -1
}

# Closes the window and sets code to the exit code of the program.
close_and_wait() {
  local pid=$1 window=$2
  "$close_window" "$window"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; code="still running"; return; fi
  wait "$pid"
  code=$?
}

# 1. Standard output redirected to a file, with arguments that must be ignored.
"$program" --some argument -x >"$work/out" 2>"$work/err" &
pid=$!
window=$(timeout 30 bash -c "$(declare -f window_of); window_of $pid")
if [ -z "$window" ]; then
  fail "no window appeared"; cat "$work/err"; kill -9 $pid
else
  printf 'Setting Global State\n' | cmp -s - "$work/out" || fail "standard output: $(od -c "$work/out")"
  geometry=$(xwininfo -id "$window")
  grep -q 'Width: 1200$' <<<"$geometry" || fail "window width: $geometry"
  grep -q 'Height: 900$' <<<"$geometry" || fail "window height: $geometry"
  [ -d "$XDG_DATA_HOME/com.Varnel-Quorvel.app/webview" ] || fail "no webview data folder"
  close_and_wait $pid "$window"
  [ "$code" = 0 ] || fail "exit code after closing the window: $code"
  printf 'Setting Global State\n' | cmp -s - "$work/out" || fail "standard output changed on exit"
fi

# 2. No standard input or output at all: starts normally, with /dev/null on both descriptors
#    (no file or socket that start-up opens may take them).
"$program" <&- >&- 2>"$work/err2" &
pid=$!
window=$(timeout 30 bash -c "$(declare -f window_of); window_of $pid")
if [ -z "$window" ]; then
  fail "no window without standard output"; cat "$work/err2"; kill -9 $pid
else
  for fd in 0 1; do
    target=$(readlink "/proc/$pid/fd/$fd")
    [ "$target" = /dev/null ] || fail "descriptor $fd of a program started without it: $target"
  done
  close_and_wait $pid "$window"
  [ "$code" = 0 ] || fail "exit code without standard output: $code"
fi

# 3. No display: a fatal stop with exit code 101 and the message on standard error.
env -u DISPLAY -u WAYLAND_DISPLAY "$program" >"$work/out3" 2>"$work/err3"
code=$?
[ "$code" = 101 ] || fail "exit code without display: $code"
grep -q "error while running trama application: failed to initialise GTK" "$work/err3" ||
  fail "message without display: $(cat "$work/err3")"
grep -q "^fatal error in thread 'main' at " "$work/err3" || fail "report names no thread"

# 4. Standard output on a pipe whose reader has gone: the failed write is a fatal stop, not a
#    silent death by SIGPIPE (which the program is started with at its default).
mkfifo "$work/pipe"
exec 7<>"$work/pipe"  # a reader, so that opening the writing end does not wait
exec 8>"$work/pipe"
exec 7<&-             # the only reader is gone
timeout 60 env --default-signal=PIPE "$program" >&8 2>"$work/err4"
code=$?
exec 8>&-
[ "$code" = 101 ] || fail "exit code on a broken pipe: $code"
grep -qx "failed printing to stdout: Broken pipe" "$work/err4" ||
  fail "message on a broken pipe: $(cat "$work/err4")"
grep -q "^fatal error in thread 'main' at " "$work/err4" || fail "broken pipe: report names no thread"

[ "$failures" = 0 ] && echo "all process checks passed"
exit "$failures"
