#!/bin/sh
# The inspector's Paragraph pane in the built program, on a private X server
# (with a window manager when SCRIVLY_LIVE_WM names one): its lengths show
# in the document's unit; three paragraphs selected are centred, given a bullet, indented 36 points with 6 points
# more before them from the pane, and Auto +2 leading from Format > Text >
# Leading; Align Left from the same menu sets them back to the left; 12
# points before, typed and applied with the window's OK. The saved document
# says each time what every paragraph holds.
# Skipped (status 77) when no X server can be started here.
#
#   live-paragraph.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "paragraph-$1"; }
# Waits (a minute at most) until every paragraph of the saved file holds
# the format given: alignment, left indent, space before, leading, bullet
# and named style, as docshow prints them.
saved() {
    expected=$(printf '%s\n%s\n%s' "$2" "$2" "$2")
    until=$(($(date +%s) + 60))
    while [ "$(date +%s)" -lt "$until" ]; do
        [ "$("$DOCSHOW" paragraphs "$1" 2>/dev/null)" = "$expected" ] && return 0
        sleep 0.2
    done
    return 1
}
# Format > Text > the item at that height (and, for the Leading submenu,
# the submenu's item at the second height).
formatText() {
    menuAgain 183 8 || fail "the Format menu did not open"
    click 198 51
    if [ $# -eq 2 ]; then
        xdotool mousemove 330 "$1"
        sleep 0.7
        click 586 "$2"
    else
        click 333 "$1"
    fi
}
# A field of the pane (x and y inside the window) takes a new value, ended
# with Return.
typeInto() {
    xdotool mousemove $((IX + $1)) $((IY + $2)) click --repeat 3 1
    sleep 0.5
    xdotool type --delay 30 "$3"
    xdotool key Return
    sleep 0.7
}

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
WINDOW=$(xdotool search --sync --onlyvisible --name "Untitled-1" | head -n1)
focusWindow "$WINDOW" "Untitled-1"
xdotool type --delay 30 "one"
xdotool key Return
xdotool type --delay 30 "two"
xdotool key Return
xdotool type --delay 30 "three"
xdotool key super+a

# Windows > Inspector…: the Paragraph pane comes first.
xdotool key super+shift+i
waitFor "^Inspector\$" || fail "Super-Shift-I did not bring the inspector up"
INSPECTOR=$(visibleWindow "^Inspector\$")
placeOf "$INSPECTOR" || fail "no place of the inspector"
IX=$X
IY=$Y
sleep 1
# The second page's lengths are in the document's unit, inches.
click $((IX + 159)) $((IY + 54))
keep 1-inches

# Points, from the units pop-up of the document window.
focusWindow "$WINDOW" "Untitled-1"
placeOf "$WINDOW" || fail "no place of the document window"
openMenu $((X + 599)) $((Y + 761)) || fail "the units pop-up did not open"
click $((X + 584)) $((Y + 743))
keep 2-points

# Centred, with a bullet.
click $((IX + 51)) $((IY + 54))
click $((IX + 64)) $((IY + 142))
typeInto 81 339 "*"
keep 3-centred
# The second page: 36 points of left indent, 6 points more before.
click $((IX + 159)) $((IY + 54))
typeInto 108 227 "36"
typeInto 108 311 "+6"
keep 4-spacing
# Auto +2 from the Leading submenu.
focusWindow "$WINDOW" "Untitled-1"
formatText 141 229
keep 5-leading

xdotool key super+s
waitFor "^Save\$" || fail "no save panel"
waitFocus "^Save\$" || fail "the save panel does not take the keyboard"
xdotool type --delay 30 "para"
xdotool key Return
waitFor "para.syb" || fail "the document was not saved"
saved para.syb "2 36 6 111112 * -" ||
    fail "para.syb holds \"$("$DOCSHOW" paragraphs para.syb 2>&1)\", not the centred paragraphs"

# Align Left from Format > Text, saved over the file.
WINDOW=$(xdotool search --onlyvisible --name "para.syb" | head -n1)
focusWindow "$WINDOW" "para.syb"
formatText 51
keep 6-left
xdotool key super+s
saved para.syb "0 36 6 111112 * -" ||
    fail "para.syb holds \"$("$DOCSHOW" paragraphs para.syb 2>&1)\", not the paragraphs set left"

# A value typed and applied with the window's OK, not Return: 12 points
# before. Typing turns OK on.
xdotool mousemove $((IX + 108)) $((IY + 311)) click --repeat 3 1
sleep 0.5
xdotool type --delay 30 "12"
sleep 0.7
keep 7-typed
areaOf "$INSPECTOR" || fail "no place of the inspector"
click $((IX + WIDTH - 52)) $((IY + HEIGHT - 22))
keep 8-ok
focusWindow "$WINDOW" "para.syb"
xdotool key super+s
saved para.syb "0 36 12 111112 * -" ||
    fail "para.syb holds \"$("$DOCSHOW" paragraphs para.syb 2>&1)\", not the space OK applied"

stop "$APP_PID"
wait "$APP_PID" 2>/dev/null
APP_PID=
echo "PASS"
