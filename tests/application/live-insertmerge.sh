#!/bin/sh
# A user types merge tokens into a letter from the insert-merge panel, in
# the built program on a private X server (with a window manager when
# SCRIVLY_LIVE_WM names one): Format > Insert > Merge Token... shows the
# panel, the name "City" is typed and added, a double click on its row puts
# «City» at the caret, the IF button's dialog builds IF City == Paris, and
# ENDIF closes it; after each insert the document window has the keyboard,
# and a comma typed after «City» sits right after it; the saved letter holds
# the three tokens in that order.
# Skipped (status 77) when no X server can be started here.
#
#   live-insertmerge.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "insertmerge-$1"; }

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

saveAs letter
for i in $(seq 1 100); do [ -s letter.syb ] && break; sleep 0.1; done
keep 7-saved
expected="merge City
merge IF City == Paris
merge ENDIF"
docshowSays tokens letter.syb "$expected" || fail "letter.syb holds the tokens \"$("$DOCSHOW" tokens letter.syb)\""
text=$("$DOCSHOW" plain letter.syb) || fail "letter.syb cannot be read"
[ "$(printf '%s' "$text" | head -n1)" = "Dear «City», «IF City == Paris» «ENDIF»" ] || fail "letter.syb holds \"$text\""

focusWindow "$(visibleWindow "letter.syb")" "letter.syb"
quitProgram
echo "PASS"
