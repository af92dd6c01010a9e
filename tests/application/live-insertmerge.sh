#!/bin/sh
# A user types merge tokens into a letter from the insert-merge panel, in
# the built program on a private X server (with a window manager when
# SCRIVLY_LIVE_WM names one): Format > Insert > Merge Token... shows the
# panel, the name "City" is typed and added, a double click on its row puts
# «City» at the caret, the IF button's dialog builds IF City == Paris, and
# ENDIF closes it; "Town" typed and added stays in the name field, and the
# Insert button puts «Town» in; after each insert the document window has
# the keyboard, and a comma typed after «City» sits right after it. The
# panel floats: it stays above the document window after an insert and
# after a click into the document. A row chosen with one click is ready
# for the Insert button, which puts «City» in once more; the saved letter
# holds the five tokens in that order.
# Skipped (status 77) when no X server can be started here.
#
#   live-insertmerge.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

LIVE_TOOLS="pamcut pnmtoplainpnm"
. "$(dirname "$0")/live-session.sh"

keep() { keepShot "insertmerge-$1"; }
# How many dark pixels (text) the screen shows in the panel's name field,
# the panel's top left at X, Y.
nameFieldInk() {
    xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -left $((X + 14)) -top $((Y + 283)) -width 150 -height 16 |
        pnmtoplainpnm | tail -n +4 | tr -s ' \n' '\n\n' | awk 'NF { v[n++ % 3] = $1; if (n % 3 == 0 && v[0] + v[1] + v[2] < 200) ink++ } END { print ink + 0 }'
}
# Whether window $1 lies above window $2 on the screen: in the window
# manager's list from the bottom up, else in the root's children (which
# xwininfo lists from the top down).
stackedAbove() {
    order=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr ',' '\n' |
        while read -r id; do [ -n "$id" ] && printf '%d\n' "$id"; done)
    [ -n "$order" ] || order=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | tac |
        while read -r id; do printf '%d\n' "$id"; done)
    a=$(printf '%s\n' "$order" | grep -n -x "$1" | tail -n1 | cut -d: -f1)
    b=$(printf '%s\n' "$order" | grep -n -x "$2" | tail -n1 | cut -d: -f1)
    [ -n "$a" ] && [ -n "$b" ] && [ "$a" -gt "$b" ]
}

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
WINDOW=$(xdotool search --sync --name "Untitled-1" | head -n1)
DOCNAME="Untitled-1"
focusWindow "$WINDOW" "Untitled-1"
xdotool type --delay 30 "Dear "

# Format > Insert > Merge Token..., the submenu's twelfth item.
menuAgain 183 8 || fail "the Format menu did not open"
click 198 73
keep 1-insert-menu
click 323 315
waitFor "^Merge Tokens\$" || fail "no merge tokens panel"
PANEL=$(visibleWindow "^Merge Tokens\$")
placeOf "$PANEL" || fail "no place of the panel"
keep 2-panel

# The panel is 314 points high; its controls' places from its top left.
click $((X + 105)) $((Y + 291))
xdotool type --delay 30 "City"
click $((X + 265)) $((Y + 23))
keep 3-added
[ "$(nameFieldInk)" -gt 20 ] || fail "the name field was emptied by Add"
# The list's one row, double-clicked: the token goes in at the caret.
xdotool mousemove $((X + 105)) $((Y + 19)) click --repeat 2 --delay 80 1
# The document window has the keyboard again: a comma typed goes right
# after the token.
waitFocus "Untitled-1" || fail "the document window did not get the keyboard back after the insert"
xdotool type --delay 30 ","
keep 4-inserted

# Back to the panel, as a user clicks it (a window manager may have raised
# the document window over it with the keyboard).
focusWindow "$PANEL" "Merge Tokens"
placeOf "$PANEL" || fail "no place of the panel"

# IF...: the name chosen, "==" as the pop-up has it, "Paris" typed into the
# value field, which has the keyboard.
click $((X + 265)) $((Y + 171))
waitFor "^IF Token\$" || fail "no IF dialog"
IFDIALOG=$(visibleWindow "^IF Token\$")
waitFocus "^IF Token\$" || fail "the IF dialog does not take the keyboard"
placeOf "$IFDIALOG" || fail "no place of the IF dialog"
xdotool type --delay 30 "Paris"
sleep 0.5
keep 5-if-dialog
click $((X + 275)) $((Y + 97))
hidden "^IF Token\$" || fail "the IF dialog stayed up"
focusWindow "$PANEL" "Merge Tokens"
placeOf "$PANEL" || fail "no place of the panel"
click $((X + 265)) $((Y + 203))
keep 6-endif

# A name typed and added stays in the field, chosen; Insert (clicked) puts
# it in, and the document window has the keyboard again, the panel still
# above it.
focusWindow "$PANEL" "Merge Tokens"
placeOf "$PANEL" || fail "no place of the panel"
click $((X + 105)) $((Y + 291))
xdotool type --delay 30 "Town"
click $((X + 265)) $((Y + 23))
keep 7-town-added
[ "$(nameFieldInk)" -gt 20 ] || fail "the name field was emptied by Add"
click $((X + 265)) $((Y + 139))
waitFocus "Untitled-1" || fail "the document window did not get the keyboard back after Insert"
keep 8-town-inserted
stackedAbove "$PANEL" "$WINDOW" || fail "the merge tokens panel went behind the document after Insert"
# A click into the document window leaves the panel above it.
areaOf "$WINDOW" || fail "no place of the document window"
click $((X + 300)) $((Y + 107))
sleep 0.5
stackedAbove "$PANEL" "$WINDOW" || fail "the merge tokens panel went behind the document clicked"
# Back to the end of the text with the keyboard, then the row "City" (the
# first) chosen with one click and the Insert button.
xdotool key ctrl+End
placeOf "$PANEL" || fail "no place of the panel"
click $((X + 105)) $((Y + 19))
keep 9-city-chosen
click $((X + 265)) $((Y + 139))
waitFocus "Untitled-1" || fail "the document window did not get the keyboard back after Insert"

saveAs letter
for i in $(seq 1 100); do [ -s letter.syb ] && break; sleep 0.1; done
keep 10-saved
expected="merge City
merge IF City == Paris
merge ENDIF
merge Town
merge City"
docshowSays tokens letter.syb "$expected" || fail "letter.syb holds the tokens \"$("$DOCSHOW" tokens letter.syb)\""
text=$("$DOCSHOW" plain letter.syb) || fail "letter.syb cannot be read"
printf '%s' "$text" | head -n1 | grep -q "^Dear «City», «IF City == Paris» «ENDIF» *«Town»" || fail "letter.syb holds \"$text\""

focusWindow "$(visibleWindow "letter.syb")" "letter.syb"
quitProgram
echo "PASS"
