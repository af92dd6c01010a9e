#!/bin/sh
# A document window maximized by the window manager (a double click on its
# title bar, as a user does it) lies on the part of the screen the desktop
# leaves to windows, its whole width from the left edge, the menu bar above
# it, so that its own controls (the scroller, the page field) are on the
# screen; restored the same way, it comes back to the frame it had.
# Needs a window manager (SCRIVLY_LIVE_WM): skipped (status 77) without
# one, and when no X server can be started here.
#
#   live-maximize.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
[ -n "${SCRIVLY_LIVE_WM:-}" ] || { echo "SKIP: only a window manager maximizes a window"; exit 77; }

. "$(dirname "$0")/live-session.sh"

# Waits (ten seconds at most) until window $1 lies at "X Y WIDTH HEIGHT"
# as given, or (with "full") spans the screen's width from x 0; sets the
# area found.
settledAt() {
    for i in $(seq 1 100); do
        areaOf "$1" || return 1
        if [ "$2" = full ]; then
            [ "$X" -eq 0 ] && [ "$WIDTH" -eq "$SCREEN_W" ] && return 0
        else
            [ "$X $Y $WIDTH $HEIGHT" = "$2" ] && return 0
        fi
        sleep 0.1
    done
    return 1
}
# A double click on the middle of the title bar of window $1, the window
# manager's frame above the window's inside at X, Y.
doubleClickTitle() {
    areaOf "$1" || fail "no place of the window"
    xdotool mousemove $((X + WIDTH / 2)) $((Y - 8)) click --repeat 2 --delay 80 1
}

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
WINDOW=$(xdotool search --sync --onlyvisible --name "Untitled-1" | head -n1)
SCREEN_W=$(xdotool getdisplaygeometry | cut -d' ' -f1)
SCREEN_H=$(xdotool getdisplaygeometry | cut -d' ' -f2)
areaOf "$WINDOW" || fail "no place of the document window"
BEFORE="$X $Y $WIDTH $HEIGHT"
keepShot maximize-1-before
menuBarPlace
[ -n "$bar" ] || fail "no menu bar"
BAR_BOTTOM=$(($(xwininfo -id "$bar" | sed -n 's/.*Absolute upper-left Y: *//p') + $(xwininfo -id "$bar" | sed -n 's/.*Height: *//p')))

doubleClickTitle "$WINDOW"
settledAt "$WINDOW" full || fail "maximized, the window lies at $X,$Y, $WIDTH x $HEIGHT (screen $SCREEN_W wide); before $BEFORE"
sleep 1
settledAt "$WINDOW" full || fail "the maximized window was moved to $X,$Y, $WIDTH x $HEIGHT"
keepShot maximize-2-maximized
[ "$Y" -ge "$BAR_BOTTOM" ] || fail "the maximized window's inside starts at y $Y, under the menu bar (to $BAR_BOTTOM)"
[ $((Y + HEIGHT)) -le "$SCREEN_H" ] || fail "the maximized window reaches y $((Y + HEIGHT)), past the screen's bottom ($SCREEN_H)"

doubleClickTitle "$WINDOW"
settledAt "$WINDOW" "$BEFORE" || fail "restored, the window lies at $X $Y $WIDTH $HEIGHT where it lay at $BEFORE"
keepShot maximize-3-restored

quitProgram
echo "PASS"
