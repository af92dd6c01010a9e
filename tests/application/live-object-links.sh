#!/bin/sh
# Object links in the built program, on a private X server (with a window
# manager when SCRIVLY_LIVE_WM names one): a box copied in a saved document
# is pasted with Edit > Paste and Link into a new one; the saved document
# keeps the link, also after Undo, Save and Redo. The box's line made 4 points wide and its document saved,
# the picture follows; Arrange > Links... breaks the link, and the picture
# stays. Skipped (status 77) when no X server can be started here.
#
#   live-object-links.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "object-links-$1"; }
# The width of the saved document's picture.
pictureWidth() { "$DOCSHOW" items "$1" 2>/dev/null | awk '$2 == "PlacedItem" { print $5 }'; }
# Waits (a minute at most) until "docshow MODE FILE" prints something else
# than $3.
docshowChanges() {
    until=$(($(date +%s) + 60))
    while [ "$(date +%s)" -lt "$until" ]; do
        now=$("$DOCSHOW" "$1" "$2" 2>/dev/null)
        [ -n "$now" ] && [ "$now" != "$3" ] && return 0
        sleep 0.2
    done
    return 1
}
# Waits until the window of the document named $1 says it is saved.
saved() {
    for i in $(seq 1 600); do
        id=$(visibleWindow "$1")
        [ -n "$id" ] && ! xdotool getwindowname "$id" 2>/dev/null | grep -q "edited" && return 0
        sleep 0.1
    done
    return 1
}
pickBox() {
    # Without a window manager focus does not raise: the newer document
    # window would take the click.
    xdotool windowraise "$SOURCE" 2>/dev/null
    focusWindow "$SOURCE" "source.syb"
    placeOf "$(visibleWindow "^Tools\$")" || fail "no place of the tool palette"
    click $((X + 20)) $((Y + 17))
    click $((SX + 278)) $((SY + 388))
}

cp "$(dirname "$0")/fixtures/box.syb" "$WORK/docs/source.syb"
"$PROGRAM" "$WORK/docs/source.syb" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "source.syb" || fail "the document with the box did not open"
SOURCE=$(visibleWindow "source.syb")
focusWindow "$SOURCE" "source.syb"
placeOf "$SOURCE" || fail "no place of the source window"
SX=$X
SY=$Y
waitFor "^Tools\$" || fail "no tool palette"

# Copy the box; its document keeps the box's number once saved.
pickBox
xdotool key super+c
sleep 0.5
xdotool key super+s
saved "source.syb" || fail "the source was not saved"

# A new document: Paste and Link, with no text being edited.
xdotool key super+n
waitFor "Untitled-1" || fail "no new document"
WINDOW=$(visibleWindow "Untitled-1")
DOCNAME="Untitled-1"
focusWindow "$WINDOW" "Untitled-1"
xdotool key Escape
sleep 0.5
menuAgain 135 8 || fail "the Edit menu did not open"
click 165 141
keep 1-pasted
saveAs dest
docshowSays links dest.syb "$WORK/docs/source.syb 1" || fail "dest.syb keeps the links \"$("$DOCSHOW" links dest.syb)\""
BEFORE=$(pictureWidth dest.syb)
[ -n "$BEFORE" ] || fail "dest.syb holds no picture: $("$DOCSHOW" items dest.syb)"

# Undo takes the picture away and a save keeps no picture; Redo brings it
# back linked, and the next save keeps the link again.
focusWindow "$(visibleWindow "dest.syb")" "dest.syb"
xdotool key super+z
xdotool key super+s
docshowSays links dest.syb "" || fail "after Undo dest.syb keeps the links \"$("$DOCSHOW" links dest.syb)\""
[ -z "$(pictureWidth dest.syb)" ] || fail "after Undo dest.syb holds a picture: $("$DOCSHOW" items dest.syb)"
xdotool key super+shift+z
keep 1b-redone
xdotool key super+s
docshowSays links dest.syb "$WORK/docs/source.syb 1" ||
    fail "after Undo, Save and Redo dest.syb keeps the links \"$("$DOCSHOW" links dest.syb)\""
[ "$(pictureWidth dest.syb)" = "$BEFORE" ] || fail "the picture came back $(pictureWidth dest.syb) wide, not $BEFORE"

# The box's line 4 points wide, from the inspector's Graphics pane, and the
# source saved: the picture follows.
pickBox
xdotool key super+shift+i
waitFor "^Inspector\$" || fail "the inspector did not come up"
placeOf "$(visibleWindow "^Inspector\$")" || fail "no place of the inspector"
IX=$X
IY=$Y
openMenu $((IX + 135)) $((IY + 19)) || fail "the pane pop-up did not open"
click $((IX + 52)) $((IY + 41))
openMenu $((IX + 137)) $((IY + 196)) || fail "the width pull-down did not open"
click $((IX + 134)) $((IY + 307))
focusWindow "$SOURCE" "source.syb"
xdotool key super+s
saved "source.syb" || fail "the source was not saved again"
keep 2-followed
focusWindow "$(visibleWindow "dest.syb")" "dest.syb"
xdotool key super+s
docshowChanges items dest.syb "$("$DOCSHOW" items dest.syb)" >/dev/null 2>&1
for i in $(seq 1 300); do
    [ "$(pictureWidth dest.syb)" != "$BEFORE" ] && break
    sleep 0.2
done
AFTER=$(pictureWidth dest.syb)
[ "$AFTER" != "$BEFORE" ] || fail "the picture did not follow the box: $BEFORE wide before and after"

# Arrange > Links...: the first row, Break, confirmed; the picture stays.
menuAgain 243 8 || fail "the Arrange menu did not open"
click 275 297
waitFor "^Links\$" || fail "no links panel"
placeOf "$(visibleWindow "^Links\$")" || fail "no place of the links panel"
click $((X + 110)) $((Y + 49))
keep 3-links
click $((X + 222)) $((Y + 277))
waitFor "^Break Link\$" || fail "Break asked nothing"
xdotool key Return
gone "^Break Link\$" || fail "the Break alert stayed"
focusWindow "$(visibleWindow "dest.syb")" "dest.syb"
xdotool key super+s
docshowSays links dest.syb "" || fail "the link was not broken: $("$DOCSHOW" links dest.syb)"
[ "$(pictureWidth dest.syb)" = "$AFTER" ] || fail "the picture changed as the link broke"
keep 4-broken

focusWindow "$(visibleWindow "dest.syb")" "dest.syb"
quitProgram
echo "PASS"
