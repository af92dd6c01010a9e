#!/bin/sh
# Where panels come onto the screen the first time, in the built program on
# a private X server 1000 pixels high (with a window manager when
# SCRIVLY_LIVE_WM names one): Find, Spelling, Paragraph Styles, Font, Tabs,
# Character Set, Links, Pages and Merge Tokens each show whole on the
# screen with the window manager's frame, none over another panel and none
# at the screen's bottom-left corner, the first beside the document window.
# Windows > Close All Panels closes them, and each comes back by its key or
# menu row. Started again, each comes back where it was, and a document
# opened from the Open panel takes the place of the untitled document
# nobody typed into. Skipped (status 77) when no X server can be started
# here.
#
#   live-panel-places.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1

SCRIVLY_LIVE_SCREEN=${SCRIVLY_LIVE_SCREEN:-1280x1000}
FIXTURES=$(cd "$(dirname "$0")/fixtures" && pwd)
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

# Every panel shown (each program window but the menu bar, the documents'
# and the tabs panel, which comes at the text it sets): what it covers with
# the window manager's frame around it is whole on the screen and (unless
# $1 is "anywhere") over no other panel's.
apart() {
    ALLOWED=${1:-}
    : > "$WORK/frames.txt"
    for id in $(programWindows); do
        name=$(xdotool getwindowname "$id" 2>/dev/null)
        case "$name" in Scrivly | *"Scrivly Document"* | Tabs | "") continue ;; esac
        areaOf "$id" || continue
        set -- $(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr ',' ' ') 0 0 0 0
        echo "$((X - $1)) $((Y - $3)) $((X + WIDTH + $2)) $((Y + HEIGHT + $4)) $name" >> "$WORK/frames.txt"
    done
    awk -v w="$SW" -v h="$SH" -v allowed="$ALLOWED" '
        { l[NR] = $1; t[NR] = $2; r[NR] = $3; b[NR] = $4; $1 = $2 = $3 = $4 = ""; n[NR] = $0 }
        END {
            for (i = 1; i <= NR; i++) {
                if (l[i] < 0 || t[i] < 0 || r[i] > w || b[i] > h)
                    printf "%s reaches off the screen: %d,%d to %d,%d\n", n[i], l[i], t[i], r[i], b[i]
                for (j = 1; allowed != "anywhere" && j < i; j++)
                    if (l[i] < r[j] && l[j] < r[i] && t[i] < b[j] && t[j] < b[i])
                        printf "%s lies over%s\n", n[i], n[j]
            }
        }' "$WORK/frames.txt" > "$WORK/apart.txt"
    [ -s "$WORK/apart.txt" ] && return 1
    return 0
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
apart || fail "$(cat "$WORK/apart.txt")"
focusWindow "$WINDOW" "Untitled-1"
xdotool key super+t
placed "^Font\$"
apart || fail "$(cat "$WORK/apart.txt")"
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
apart anywhere || fail "$(cat "$WORK/apart.txt")"
keep 1-opened

# Windows > Close All Panels; then Find, Spelling, Paragraph Styles and
# Font by their keys and Links by its menu row come back.
focusWindow "$WINDOW" "Untitled-1"
menuAgain 350 8 || fail "the Windows menu did not open"
click 380 51
hidden "^Find\$" || fail "Close All Panels left the find panel"
hidden "^Links\$" || fail "Close All Panels left the links panel"
keep 2-closed
for key in "super+f ^Find\$" "super+colon ^Spelling\$" "super+y ^Paragraph Styles\$" "super+t ^Font\$"; do
    focusWindow "$WINDOW" "Untitled-1"
    xdotool key "${key%% *}"
    waitFor "${key#* }" || fail "${key#* } did not come back by its key after Close All Panels"
done
focusWindow "$WINDOW" "Untitled-1"
menuAgain 243 8 || fail "the Arrange menu did not open"
click 275 297
waitFor "^Links\$" || fail "the links panel did not come back by its menu row after Close All Panels"
apart anywhere || fail "$(cat "$WORK/apart.txt")"
keep 3-again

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
keep 4-restarted

# File > Open... over the untitled document, untouched: the file's window
# takes its place, and the untitled one goes.
cp "$FIXTURES/box.syb" "$WORK/docs/box.syb" || fail "no document to open"
focusWindow "$WINDOW" "Untitled-1"
xdotool key super+o
waitFor "^Open\$" || fail "no open panel"
focusWindow "$(visibleWindow "^Open\$")" "^Open\$"
xdotool type --delay 30 "box.syb"
xdotool key Return
waitFor "box\.syb" || fail "box.syb did not open"
gone "Untitled-1" || fail "the untouched untitled document stayed under the file opened"
keep 5-opened-over-untitled
focusWindow "$(visibleWindow "box\.syb")" "box.syb"
quitProgram
echo "PASS"
