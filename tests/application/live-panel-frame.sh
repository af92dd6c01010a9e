#!/bin/sh
# A panel of the built program comes back where the user left it, on a
# private X server (with a window manager when SCRIVLY_LIVE_WM names one):
# the Tabs panel, opened from Format > Text and moved by the desktop, is
# where it was moved to when the program, quit and started again, opens it;
# the inspector, whose height changes with its pane, keeps its top across
# launches.
# Skipped (status 77) when no X server can be started here.
#
#   live-panel-frame.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1

. "$(dirname "$0")/live-session.sh"

# Starts the program, clicks the page's top margin (with a text frame
# selected the panel goes above it instead) and opens the Tabs panel from
# Format > Text: the one new window on the screen. Sets TABS.
openTabs() {
    "$PROGRAM" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    waitFor "Untitled-1" || fail "no untitled document window"
    DOCUMENT=$(visibleWindow "Untitled-1")
    focusWindow "$DOCUMENT" "Untitled-1"
    placeOf "$DOCUMENT" || fail "no place of the document window"
    click $((X + 280)) $((Y + 45))
    openTabsPanel
}
quit() {
    focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
    xdotool key super+q
    for i in $(seq 1 600); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && fail "the program did not quit"
    APP_PID=
}

openTabs
placeOf "$TABS" || fail "no place of the Tabs panel"
FROM="$X,$Y"
TO_X=300
TO_Y=400
xdotool windowmove "$TABS" "$TO_X" "$TO_Y"
for i in $(seq 1 600); do
    placeOf "$TABS" && [ "$X,$Y" != "$FROM" ] && break
    sleep 0.1
done
MOVED="$X,$Y"
[ "$MOVED" != "$FROM" ] || fail "the Tabs panel did not move from $FROM"
keepShot moved
quit
grep -rq "Loc_PanelTabs" "$WORK/config" || fail "no \"Loc_PanelTabs\" in the defaults: $(cat "$WORK"/config/*/* 2>/dev/null)"

# Under a window manager, where a move asked of a window lands (its frame
# or its content there) races the frame the manager puts round it: the
# panel may lie one title bar off, no more.
near() {
    dx=$(($1 - ${MOVED%,*}))
    dy=$(($2 - ${MOVED#*,}))
    [ "$dx" -eq 0 ] && [ "$dy" -eq 0 ] && return 0
    [ -n "${SCRIVLY_LIVE_WM:-}" ] && [ "$dx" -ge -2 ] && [ "$dx" -le 2 ] && [ "$dy" -ge -24 ] && [ "$dy" -le 24 ]
}
openTabs
AGAIN=
for i in $(seq 1 100); do
    placeOf "$TABS" && AGAIN="$X,$Y" && [ "$AGAIN" = "$MOVED" ] && break
    sleep 0.1
done
keepShot reopened
near "$X" "$Y" || fail "the Tabs panel opened at $AGAIN, not where it was left ($MOVED; first at $FROM)"
quit

# The inspector changes its height with its pane (Graphics is shorter than
# Paragraph, which every launch shows first) and keeps its top: quit on the
# Graphics pane and started again, twice, it opens with its top where it was.
openInspector() {
    "$PROGRAM" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    waitFor "Untitled-1" || fail "no untitled document window"
    focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
    xdotool key super+shift+i
    waitFor "^Inspector\$" || fail "Super-Shift-I did not bring the inspector up"
    INSPECTOR=$(visibleWindow "^Inspector\$")
    # Placed once the window manager has framed it.
    sleep 1
    info=$(xwininfo -id "$INSPECTOR") || fail "no place of the inspector"
    TOP=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
    HEIGHT=$(echo "$info" | sed -n 's/.*Height: *//p')
}
# The pane popup's second item, Graphics; waits for the shorter window.
showGraphics() {
    placeOf "$INSPECTOR"
    click $((X + 130)) $((Y + 20))
    click $((X + 130)) $((Y + 42))
    for i in $(seq 1 100); do
        [ "$(xwininfo -id "$INSPECTOR" | sed -n 's/.*Height: *//p')" -lt "$HEIGHT" ] && break
        sleep 0.1
    done
    info=$(xwininfo -id "$INSPECTOR")
    [ "$(echo "$info" | sed -n 's/.*Height: *//p')" -lt "$HEIGHT" ] || fail "the Graphics pane did not shorten the inspector"
    [ "$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')" -eq "$TOP" ] ||
        fail "the inspector's top moved from $TOP with its pane: $(echo "$info" | grep 'upper-left Y')"
}
openInspector
FIRST_TOP=$TOP
showGraphics
keepShot inspector-graphics
quit
for launch in 2 3; do
    openInspector
    keepShot "inspector-launch-$launch"
    dy=$((TOP - FIRST_TOP))
    [ "$dy" -ge -2 ] && [ "$dy" -le 2 ] ||
        fail "launch $launch: the inspector's top is at $TOP, not where it was left ($FIRST_TOP)"
    showGraphics
    quit
done
echo "PASS"
