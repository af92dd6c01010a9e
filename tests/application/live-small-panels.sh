#!/bin/sh
# The small panels in the built program, on a private X server (with a
# window manager when SCRIVLY_LIVE_WM names one): the character set palette
# types "é" at the caret without taking the keyboard, Format > Insert > Date
# inserts an updating date in the format chosen from the panel's list, and
# Format > Text > Autonumbering... sets level 1 in lower-case roman; the
# saved document holds all three. Skipped (status 77) when no X server can
# be started here.
#
#   live-small-panels.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "small-panels-$1"; }
# The window that appeared since windows.txt was written; sets NEW.
newWindow() {
    NEW=
    for i in $(seq 1 600); do
        NEW=$(programWindows | comm -13 "$WORK/windows.txt" - | head -n1)
        [ -n "$NEW" ] && return 0
        sleep 0.1
    done
    return 1
}
listWindows() { programWindows > "$WORK/windows.txt"; }
# An item of Format > Text, by its place in the submenu.
textItem() {
    focusWindow "$WINDOW" "Untitled-1"
    menuAgain 183 8 || fail "the Format menu did not open"
    click 198 51
    xdotool mousemove 323 "$1" click 1
    sleep 0.7
}

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
WINDOW=$(xdotool search --sync --name "Untitled-1" | head -n1)
DOCNAME="Untitled-1"
focusWindow "$WINDOW" "Untitled-1"
xdotool type --delay 30 "Caf"

# The palette: é is code 0xDD of the documents' set, row 13 and column 13
# of 18-point cells in a matrix 11 points in and 8 down.
listWindows
textItem 433
newWindow || fail "the character set palette did not show"
PALETTE=$NEW
placeOf "$PALETTE" || fail "no place of the palette"
keep 1-palette
click $((X + 11 + 13 * 18 + 9)) $((Y + 8 + 13 * 18 + 9))
# The palette never took the keyboard: typing goes on in the document.
waitFocus "Untitled-1" || fail "the palette took the keyboard"
xdotool type --delay 30 " ok "
keep 2-typed

# Format > Insert > Date: the second row (the table's first format), inserted
# as an updating date.
focusWindow "$WINDOW" "Untitled-1"
menuAgain 183 8 || fail "the Format menu did not open"
click 198 73
click 323 73
waitFor "^Date and Time\$" || fail "no date and time panel"
DATE=$(visibleWindow "^Date and Time\$")
waitFocus "^Date and Time\$" || fail "the date panel does not take the keyboard"
placeOf "$DATE" || fail "no place of the date panel"
xdotool key Down
sleep 0.5
keep 3-date-panel
click $((X + 157)) $((Y + 236))
hidden "^Date and Time\$" || fail "the date panel stayed up"
keep 4-date

# Format > Text > Autonumbering...: lower-case roman for level 1, OK (a new
# document's table numbers "1." at level 1).
textItem 411
waitFor "^Autonumbering\$" || fail "no autonumbering panel"
NUMBERING=$(visibleWindow "^Autonumbering\$")
placeOf "$NUMBERING" || fail "no place of the autonumbering panel"
click $((X + 317)) $((Y + 98))
keep 5-numbering
click $((X + 364)) $((Y + 220))
hidden "^Autonumbering\$" || fail "the autonumbering panel stayed up after OK"

saveAs small
for i in $(seq 1 100); do [ -s small.syb ] && break; sleep 0.1; done
keep 6-saved
text=$("$DOCSHOW" text small.syb) || fail "small.syb cannot be read"
[ "$text" = "Café ok" ] || fail "small.syb holds \"$text\""
tokens=$("$DOCSHOW" tokens small.syb)
[ "$tokens" = "date %b %D, %Y" ] || fail "small.syb holds the tokens \"$tokens\""
numbering=$("$DOCSHOW" numbering small.syb | head -n1)
[ "$numbering" = "1 4 1 0 - . 0" ] || fail "small.syb holds the numbering \"$numbering\""

# Quit by its key, from the document window.
focusWindow "$WINDOW" "small.syb"
quitProgram
echo "PASS"
