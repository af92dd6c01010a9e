#!/bin/sh
# View > Pages… and View > Go to Page… in the built program, on a private X
# server (with a window manager when SCRIVLY_LIVE_WM names one): a text of
# three pages shows three thumbnails; two of them collapse into one entry
# and expand again, as the saved document says; the add dialog and the
# delete alert come and go; a deleted page comes back with Super-Z and the
# text is whole; Go to Page 3 closes its dialog; the first page deleted and
# the margins changed while it is away, Super-Z brings it back with them.
# Skipped (status 77) when no X server can be started here.
#
#   live-pages.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

LIVE_TOOLS="pamcut pamarith"
. "$(dirname "$0")/live-session.sh"

keep() { keepShot "pages-$1"; }
# Document > Save of the document window.
save() {
    focusWindow "$WINDOW" "pages.syb"
    menuAgain 78 8 || fail "the Document menu did not open"
    click 100 119
}
# The navigator's buttons and thumbnails, from its content's corner.
button() { click $((PX + $1)) $((PY + 168)); }
thumbnail() { click $((PX + 48 + 85 * ($1 - 1))) $((PY + 60)); }
shiftThumbnail() {
    xdotool mousemove $((PX + 48 + 85 * ($1 - 1))) $((PY + 60)) keydown shift click 1 keyup shift
    sleep 0.7
}

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
WINDOW=$(xdotool search --sync --name "Untitled-1" | head -n1)
focusWindow "$WINDOW" "Untitled-1"
# Three pages of empty paragraphs and a last word.
xdotool key --delay 5 --repeat 110 Return
xdotool type --delay 30 "End"
DOCNAME=Untitled-1
saveAs pages
docshowSays pages pages.syb "3 3" || fail "the text is not three pages: $("$DOCSHOW" pages pages.syb 2>&1)"
TEXT=$("$DOCSHOW" text pages.syb)

# View > Pages…
menuAgain 295 8 || fail "the View menu did not open"
click 328 297
waitFor "^Pages\$" || fail "no pages navigator"
PANEL=$(visibleWindow "^Pages\$")
placeOf "$PANEL" || fail "no place of the navigator"
PX=$X
PY=$Y
keep 1-navigator

# A click on the third thumbnail goes to page 3.
thumbnail 3
keep 2-page-3

# Thumbnails 2 and 3 collapse into one entry, and expand again.
thumbnail 2
shiftThumbnail 3
button 239
keep 3-collapsed
save
docshowSays pages pages.syb "3 2" || fail "after Collapse: $("$DOCSHOW" pages pages.syb 2>&1), not 3 pages in 2 entries"
thumbnail 2
button 300
keep 4-expanded
save
docshowSays pages pages.syb "3 3" || fail "after Expand: $("$DOCSHOW" pages pages.syb 2>&1), not 3 entries"

# Add: the dialog comes and goes.
button 130
waitFor "^Add Pages\$" || fail "no add dialog"
keep 5-add
xdotool key Return
hidden "^Add Pages\$" || fail "the add dialog stayed up"

# Delete page 2: the alert asks, Delete deletes; Super-Z brings it back.
thumbnail 2
button 180
waitFor "^Delete Pages\$" || fail "no delete alert"
keep 6-delete
xdotool key Return
hidden "^Delete Pages\$" || fail "the delete alert stayed up"
keep 7-deleted
focusWindow "$WINDOW" "pages.syb"
xdotool key super+z
keep 8-undone
save
docshowSays pages pages.syb "3 3" || fail "after Super-Z: $("$DOCSHOW" pages pages.syb 2>&1), not 3 pages"
[ "$("$DOCSHOW" text pages.syb)" = "$TEXT" ] || fail "the text changed: $("$DOCSHOW" text pages.syb)"

# View > Go to Page… 3.
focusWindow "$WINDOW" "pages.syb"
menuAgain 295 8 || fail "the View menu did not open"
click 343 319
waitFor "^Go to Page\$" || fail "no go-to dialog"
keep 9-goto
xdotool key ctrl+a
xdotool type --delay 30 "3"
xdotool key Return
hidden "^Go to Page\$" || fail "the go-to dialog stayed up"
keep 10-page-3

# Page 1 deleted, and while it is away a left margin of 2 (inches) set in
# Document > Page Layout…; Super-Z brings the page back with the new
# margin, in the window as in the file.
thumbnail 1
button 180
waitFor "^Delete Pages\$" || fail "no delete alert for page 1"
xdotool key Return
hidden "^Delete Pages\$" || fail "the delete alert stayed up"
focusWindow "$WINDOW" "pages.syb"
xdotool key shift+super+p
waitFor "^Page Layout\$" || fail "Shift-Super-P showed no page layout panel"
waitFocus "^Page Layout\$" || fail "the page layout panel does not take the keyboard"
placeOf "$(xdotool search --onlyvisible --name "^Page Layout\$" | head -n1)" || fail "no place of the page layout panel"
click $((X + 160)) $((Y + 292))
xdotool key End
for i in $(seq 1 12); do xdotool key BackSpace; done
xdotool type --delay 40 "2"
keep 11-margin
click $((X + 380)) $((Y + 541))
hidden "^Page Layout\$" || fail "the page layout panel stayed up after OK"
focusWindow "$WINDOW" "pages.syb"
xdotool key super+z
keep 12-back
save
docshowSays pages pages.syb "3 3" || fail "after Super-Z: $("$DOCSHOW" pages pages.syb 2>&1), not 3 pages"
# Every page's text column stands at the new margin.
LEFTS=$("$DOCSHOW" items pages.syb | awk '$2 == "TextItem" { print $3 }' | sort -u)
[ "$LEFTS" = "144.0" ] || fail "the pages' text columns stand at \"$LEFTS\", not at the new margin 144"
# A word typed at the top of page 1 shows where its column stands: the
# window draws it where the file has it. The navigator floats over the
# page: it moves aside for the look.
xdotool windowmove "$PANEL" 780 620
focusWindow "$WINDOW" "pages.syb"
placeOf "$WINDOW" || fail "no place of the document window"
click $((X + 27 + 250)) $((Y + 27 + 90))
xdotool key ctrl+Home
xdotool type --delay 30 "Start"
save
docshowSays text pages.syb "$(printf 'Start%s' "$TEXT")" || fail "Start was not typed at the top: $("$DOCSHOW" text pages.syb | head -c 80)"
showsDocument pages.syb pages.syb pages-13-shown || fail "the window does not show the page the file holds"

quitProgram
echo "PASS"
