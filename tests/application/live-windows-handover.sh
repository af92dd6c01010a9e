#!/bin/sh
# Documents handed over by second launches show their page on the root
# whatever the running program is doing when they arrive, on a private X
# server (with a window manager when SCRIVLY_LIVE_WM names one): while its
# only window is an icon, while its save panel or its Open panel runs its
# loop, and while an alert waits for an answer. The windows that were up meanwhile
# show their page again once the panel and the alert are gone.
# Skipped (status 77) when no X server can be started here.
#
#   live-windows-handover.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2
LIVE_TOOLS="pamcut pamarith"

. "$(dirname "$0")/live-session.sh"

# A second launch handing the file over; the launch itself ends at once.
handOver() {
    "$PROGRAM" "$1" >"$WORK/launch-$1.log" 2>&1 || fail "the second launch of $1 failed: $(cat "$WORK/launch-$1.log")"
}

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
xdotool type --delay 20 "Handed over"
waitFor "Untitled-1.*edited" || fail "typing did not edit Untitled-1"
saveWithKey "Untitled-1" first
for name in iconic modal opening alert; do
    cp first.syb "$name.syb" || fail "the saved document cannot be copied"
done

# The only document window an icon (a window manager makes it one).
if [ -n "${SCRIVLY_LIVE_WM:-}" ]; then
    xdotool windowminimize --sync "$(visibleWindow "first.syb")" || fail "first.syb cannot be made an icon"
fi
handOver iconic.syb
waitFor "iconic.syb" || fail "iconic.syb did not open"
showsDocument iconic.syb iconic.syb iconic || fail "the window handed over while the other was an icon does not show its page"

# The save panel's modal loop runs: the document opens then or after it.
focusWindow "$(visibleWindow "iconic.syb")" "iconic.syb"
xdotool key super+S
waitFor "^Save$" || fail "no Save As panel"
handOver modal.syb
sleep 1
focusWindow "$(visibleWindow "^Save$")" "^Save$"
xdotool key Escape
gone "^Save$" || fail "the Save As panel stays"
waitFor "modal.syb" || fail "modal.syb did not open"
showsDocument modal.syb modal.syb modal || fail "the window handed over while the save panel ran does not show its page"

# The Open panel's loop runs.
focusWindow "$(visibleWindow "modal.syb")" "modal.syb"
xdotool key super+o
waitFor "^Open$" || fail "no open panel"
handOver opening.syb
sleep 1
focusWindow "$(visibleWindow "^Open$")" "^Open$"
xdotool key Escape
gone "^Open$" || fail "the Open panel stays"
waitFor "opening.syb" || fail "opening.syb did not open"
showsDocument opening.syb opening.syb opening || fail "the window handed over while the Open panel ran does not show its page"

# An alert waits for its answer (Revert of an edited document).
focusWindow "$(visibleWindow "modal.syb")" "modal.syb"
xdotool type --delay 20 " gone"
waitFor "modal.syb.*edited" || fail "typing did not edit modal.syb"
xdotool key super+u
waitFor "^Revert$" || fail "Revert asked nothing"
handOver alert.syb
sleep 1
focusWindow "$(visibleWindow "^Revert$")" "^Revert$"
xdotool key Return
gone "^Revert$" || fail "the Revert alert stays"
waitFor "alert.syb" || fail "alert.syb did not open"
showsDocument alert.syb alert.syb alert || fail "the window handed over while an alert waited does not show its page"
for i in $(seq 1 600); do
    xdotool search --onlyvisible --name "modal.syb.*edited" >/dev/null 2>&1 || break
    sleep 0.1
done
focusWindow "$(visibleWindow "modal.syb")" "modal.syb"
showsDocument modal.syb modal.syb reverted || fail "the reverted window does not show its page"
echo "PASS"
