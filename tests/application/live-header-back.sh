#!/bin/sh
# A header's marker taken out of the text and put back, in the built program
# on a private X server (with a window manager when SCRIVLY_LIVE_WM names
# one): a header typed into, then the whole text selected and Edit > Delete
# (the question answered OK) takes the header off the pages; Edit > Undo
# (Undelete) brings it back with its text. Edit > Cut and Edit > Paste do the
# same; the marker's paragraph cut and pasted on the second page takes the
# header there. Printed, the pages after the marker carry the header; saved
# and opened again, they still do. Skipped (status 77) when no X server can be started here.
#
#   live-header-back.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "header-back-${SCRIVLY_LIVE_WM:-bare}-$1"; }
# Edit > the row at $1 pixels below the menu bar.
editRow() {
    focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
    menuBarPlace
    menuAgain $((MENU_X + 135)) $((MENU_Y + 8)) || fail "the Edit menu did not open"
    click $((MENU_X + 150)) $((MENU_Y + $1))
}
UNDO=30
CUT=75
PASTE=119
DELETE=163
SELECT_ALL=185
# The question before a header's marker goes, answered OK.
answerDelete() {
    waitFor "^Delete$" || fail "no question before the header's marker went"
    focusWindow "$(visibleWindow "^Delete$")" "^Delete$"
    xdotool key Return
    hidden "^Delete$" || fail "the question stayed"
}
# Prints the document into $1; how many of its pages carry the header.
pagesWithHeader() {
    out="$WORK/docs/$1"
    rm -f "$out"
    focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
    xdotool key super+p
    waitFor "^Print$" || fail "Super-P did not show the print panel"
    panel=$(visibleWindow "^Print$")
    focusWindow "$panel" "^Print$"
    placeOf "$panel" || fail "no place of the print panel"
    click $((X + 220)) $((Y + 49))
    xdotool key ctrl+a
    xdotool type --delay 20 "$out"
    click $((X + 307)) $((Y + 282))
    for i in $(seq 1 300); do
        [ -s "$out" ] && grep -q '%%EOF' "$out" && break
        sleep 0.1
    done
    grep -q '%%EOF' "$out" || fail "Print wrote no file"
    hidden "^Print$" || fail "the print panel stayed"
    PAGES=$(grep -c '^%%Page: ' "$out")
    WITH=0
    for n in $(seq 1 "$PAGES"); do
        sed -n "/^%%Page: $n /,/^%%PageTrailer/p" "$out" | grep -q '^(Minutes)' && WITH=$((WITH + 1))
    done
}

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
DOCNAME="Untitled-1"
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
pageOf "$DOCNAME"
xdotool type --delay 20 "The association's meeting begins at noon."
# Format > Insert > Header: the sixth row of the submenu.
insertRow 5
# The header band, its text, then back after the body's text and on to a
# second page.
clickPage 300 50
xdotool type --delay 20 "Minutes"
clickPage 400 78
i=0
while [ "$i" -lt 60 ]; do
    xdotool key Return
    i=$((i + 1))
done
xdotool type --delay 20 "Next page."
keep 1-header
pagesWithHeader made.ps
[ "$PAGES" -ge 2 ] || fail "the text did not run onto a second page"
[ "$WITH" -eq "$PAGES" ] || fail "only $WITH of $PAGES pages carry the header as made"

# Edit > Select All, Edit > Delete: the header goes with its marker.
editRow $SELECT_ALL
editRow $DELETE
answerDelete
keep 2-deleted
pagesWithHeader deleted.ps
[ "$WITH" -eq 0 ] || fail "$WITH pages carry the header after its marker was deleted"
# Back in the text, Edit > Undo, which undeletes while the text is edited.
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
clickPage 400 78
editRow $UNDO
keep 3-undeleted
pagesWithHeader undeleted.ps
[ "$PAGES" -ge 2 ] || fail "Undelete did not bring the text back"
[ "$WITH" -eq "$PAGES" ] || fail "after Undelete only $WITH of $PAGES pages carry the header"

# Edit > Cut and Edit > Paste: the same.
clickPage 400 78
editRow $SELECT_ALL
editRow $CUT
answerDelete
editRow $PASTE
keep 4-pasted
pagesWithHeader pasted.ps
[ "$PAGES" -ge 2 ] || fail "Paste did not bring the text back"
[ "$WITH" -eq "$PAGES" ] || fail "after Cut and Paste only $WITH of $PAGES pages carry the header"

# Only the marker's paragraph cut (from the top of the text: Up past every
# line, then Shift-Down) and pasted on the second page: the header leaves
# the first page and shows from the second on.
clickPage 400 78
i=0
while [ "$i" -lt 70 ]; do
    xdotool key Up
    i=$((i + 1))
done
xdotool key Home shift+Down
editRow $CUT
answerDelete
pagesWithHeader cut-first.ps
[ "$WITH" -eq 0 ] || fail "$WITH pages carry the header after its paragraph was cut"
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
i=0
while [ "$i" -lt 52 ]; do
    xdotool key Down
    i=$((i + 1))
done
editRow $PASTE
keep 5-pasted-on-page-2
pagesWithHeader pasted-on-page-2.ps
[ "$PAGES" -ge 2 ] || fail "the text no longer runs onto a second page"
firstWith=
for n in $(seq 1 "$PAGES"); do
    sed -n "/^%%Page: $n /,/^%%PageTrailer/p" "$WORK/docs/pasted-on-page-2.ps" | grep -q '^(Minutes)' &&
        { firstWith=$n; break; }
done
[ "$firstWith" = 2 ] && [ "$WITH" -eq $((PAGES - 1)) ] ||
    fail "pasted on page 2, the header shows on $WITH of $PAGES pages from page ${firstWith:-none}"
EXPECTED=$WITH

# Saved and opened again: the header is still on the same pages.
saveAs back
"$DOCSHOW" text back.syb | grep -qx "Minutes" || fail "back.syb holds no header text: $("$DOCSHOW" text back.syb)"
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
keep 6-saved
quitProgram
"$PROGRAM" back.syb >"$WORK/app2.log" 2>&1 &
APP_PID=$!
waitFor "back.syb" || fail "back.syb did not open"
DOCNAME="back.syb"
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
keep 7-reopened
pagesWithHeader reopened.ps
[ "$WITH" -eq "$EXPECTED" ] || fail "opened again, $WITH of $PAGES pages carry the header, not $EXPECTED"
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
quitProgram
echo "PASS"
