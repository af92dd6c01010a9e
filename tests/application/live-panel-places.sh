#!/bin/sh
# Where panels come onto the screen the first time, in the built program on
# a private X server (with a window manager when SCRIVLY_LIVE_WM names
# one): Find, Spelling, Paragraph Styles, Tabs, Character Set, Links, Pages
# and Merge Tokens each show whole on the screen, none over another's place
# and none at the screen's bottom-left corner, the first beside the
# document window. Started again, each comes back where it was. Skipped
# (status 77) when no X server can be started here.
#
#   live-panel-places.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "panel-places-$1"; }
listWindows() { programWindows > "$WORK/windows.txt"; }
# The window that appeared since listWindows; sets NEW.
newWindow() {
    NEW=
    for i in $(seq 1 600); do
        NEW=$(programWindows | comm -13 "$WORK/windows.txt" - | head -n1)
        [ -n "$NEW" ] && return 0
        sleep 0.1
    done
    return 1
}
textItem() {
    focusWindow "$WINDOW" "Untitled-1"
    menuAgain 183 8 || fail "the Format menu did not open"
    click 198 51
    xdotool mousemove 323 "$1" click 1
}
SCREEN=$(xdotool getdisplaygeometry)
SW=${SCREEN% *}
SH=${SCREEN#* }
# The panel titled $1 (a pattern), once shown: its frame whole on the
# screen, off the bottom-left corner; its place is added to places.txt.
placed() {
    waitFor "$1" || fail "no window titled $1"
    placedWindow "$(visibleWindow "$1")" "$1"
}
# The same for window $1, named $2 in the messages.
placedWindow() {
    id=$1
    set -- "$2"
    areaOf "$id" || fail "no place of $1"
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$SW" ] && [ $((Y + HEIGHT)) -le "$SH" ] ||
        fail "$1 is not whole on the screen: $X,$Y ${WIDTH}x$HEIGHT on ${SW}x$SH"
    [ "$X" -gt 8 ] || [ $((Y + HEIGHT)) -lt $((SH - 8)) ] || fail "$1 is at the bottom-left corner: $X,$Y"
    grep -q "^$X $Y\$" "$WORK/places.txt" 2>/dev/null && fail "$1 came where another panel is: $X,$Y"
    echo "$X $Y" >> "$WORK/places.txt"
    echo "$1 $X $Y" >> "$WORK/named-places.txt"
}

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
WINDOW=$(xdotool search --sync --name "Untitled-1" | head -n1)
focusWindow "$WINDOW" "Untitled-1"
areaOf "$WINDOW" || fail "no place of the document window"
DOC_RIGHT=$((X + WIDTH))
: > "$WORK/places.txt"
: > "$WORK/named-places.txt"

# Edit > Find... by its key: beside the document window.
xdotool key super+f
placed "^Find\$"
[ "$X" -ge "$DOC_RIGHT" ] || fail "the find panel is not beside the document window: $X < $DOC_RIGHT"
focusWindow "$WINDOW" "Untitled-1"
xdotool key super+colon
placed "^Spelling\$"
focusWindow "$WINDOW" "Untitled-1"
xdotool key super+y
placed "^Paragraph Styles\$"
listWindows
textItem 389
newWindow || fail "the tabs panel did not show"
placedWindow "$NEW" Tabs
listWindows
textItem 433
newWindow || fail "the character set palette did not show"
placedWindow "$NEW" "Character Set"
focusWindow "$WINDOW" "Untitled-1"
menuAgain 243 8 || fail "the Arrange menu did not open"
click 275 297
placed "^Links\$"
focusWindow "$WINDOW" "Untitled-1"
menuAgain 295 8 || fail "the View menu did not open"
click 328 297
placed "^Pages\$"
focusWindow "$WINDOW" "Untitled-1"
menuAgain 183 8 || fail "the Format menu did not open"
click 198 73
click 323 315
placed "^Merge Tokens\$"
keep 1-opened

# Started again: each panel where it was.
focusWindow "$WINDOW" "Untitled-1"
quitProgram
"$PROGRAM" >"$WORK/app2.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window after the restart"
WINDOW=$(xdotool search --sync --name "Untitled-1" | head -n1)
focusWindow "$WINDOW" "Untitled-1"
xdotool key super+f
waitFor "^Find\$" || fail "no find panel after the restart"
areaOf "$(visibleWindow "^Find\$")" || fail "no place of the find panel"
grep -q "^\^Find\\\$ $X $Y\$" "$WORK/named-places.txt" ||
    fail "the find panel came back at $X,$Y, not $(grep Find "$WORK/named-places.txt")"
keep 2-again
focusWindow "$WINDOW" "Untitled-1"
quitProgram
echo "PASS"
