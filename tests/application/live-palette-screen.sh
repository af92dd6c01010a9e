#!/bin/sh
# The built program on a private X server whose screen has 256 colours
# (SCRIVLY_LIVE_DEPTH=8): it says once, as it starts, that it needs a
# true-colour screen (an alert, and a line on standard error), and goes on
# to its untitled document. Skipped (status 77) when no X server can be
# started here.
#
#   live-palette-screen.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1

. "$(dirname "$0")/live-session.sh"

depth=$(xdpyinfo 2>/dev/null | sed -n 's/^ *depth of root window: *\([0-9]*\).*/\1/p')
[ -z "$depth" ] || [ "$depth" = 8 ] || { echo "SKIP: the screen's depth is $depth, not 8"; exit 77; }

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
for i in $(seq 1 600); do
    grep -q "true-colour" "$WORK/app.log" && break
    sleep 0.1
done
grep -q "true-colour" "$WORK/app.log" || fail "nothing said of the screen on standard error"
[ "$(grep -c "true-colour" "$WORK/app.log")" = 1 ] || fail "the screen was told of more than once"
# The alert: a window of the program's name beside its menu bar.
for i in $(seq 1 600); do
    [ "$(xdotool search --onlyvisible --pid "$APP_PID" --name '^Scrivly$' 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
done
[ "$(xdotool search --onlyvisible --pid "$APP_PID" --name '^Scrivly$' 2>/dev/null | wc -l)" -ge 2 ] ||
    fail "no alert of the screen"
keepShot palette-1-alert
# The newest of them has the keyboard once focused; Return is its OK.
ALERT=$(xdotool search --onlyvisible --pid "$APP_PID" --name '^Scrivly$' 2>/dev/null | sort -n | tail -n1)
xdotool windowfocus --sync "$ALERT" 2>/dev/null
xdotool key Return
# The program goes on.
waitFor "Untitled-1" || fail "no untitled document window after the alert"
keepShot palette-2-document
[ "$(grep -c "true-colour" "$WORK/app.log")" = 1 ] || fail "the screen was told of more than once"
focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
quitProgram
echo "PASS"
