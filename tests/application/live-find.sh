#!/bin/sh
# A user finds a word that only the last page holds, replaces every
# occurrence of another word, and undoes the Replace All, in the built
# program on a private X server: text of several pages is
# typed into a new document, Find... (Super-F) opens the panel, Return
# finds the word, Replace All changes every "cat" into "dog", and Undo
# (Super-Z) in the document window brings every "cat" back, Edit > Redo and
# Edit > Undo from the menu change them again and back; Replace All of
# "cat" with nothing closes the lines up where the cats stood, in the window
# as in the file. The text is read back from the document saved after each
# step. Skipped (status 77)
# when no X server can be started here.
#
#   live-find.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screen after the find and after the undo.
set -u
PROGRAM=$1
DOCSHOW=$2

LIVE_TOOLS="pamcut pamarith"
. "$(dirname "$0")/live-session.sh"

count() { "$DOCSHOW" text "$1" | grep -o "$2" | wc -l; }

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
DOCNAME="Untitled-1"
waitFor "Untitled-1" || fail "no untitled document window"
DOCUMENT=$(visibleWindow "Untitled-1")
focusWindow "$DOCUMENT" "Untitled-1"
# Three pages and more of short paragraphs, each with a cat; the zebra only
# in the last one. The caret is in the main text of a new document.
i=0
while [ $i -lt 150 ]; do
    xdotool type --delay 4 "a cat $i
"
    i=$((i + 1))
done
xdotool type --delay 20 "a zebra"
xdotool key ctrl+Home 2>/dev/null

xdotool key super+f
waitFor "^Find$" || fail "Super-F did not show the find panel"
PANEL=$(visibleWindow "^Find$")
focusWindow "$PANEL" "^Find$"
xdotool type --delay 30 "zebra"
xdotool key Return
sleep 1
keepShot found

# Replace All: "cat" by "dog", typed into the two fields.
placeOf "$PANEL" || fail "no place of the find panel"
click $((X + 200)) $((Y + 23))
xdotool key ctrl+a
xdotool type --delay 30 "cat"
click $((X + 200)) $((Y + 53))
xdotool type --delay 30 "dog"
click $((X + 55)) $((Y + 137))
sleep 1
keepShot replaced
saveAs replaced
[ "$(count replaced.syb cat)" -eq 0 ] || fail "Replace All left $(count replaced.syb cat) cats"
[ "$(count replaced.syb dog)" -eq 150 ] || fail "Replace All made $(count replaced.syb dog) dogs, not 150"

# Undo in the document window brings every cat back.
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
xdotool key super+z
sleep 1
keepShot undone
saveAs undone
[ "$(count undone.syb cat)" -eq 150 ] || fail "Undo brought $(count undone.syb cat) cats back, not 150"
[ "$(count undone.syb dog)" -eq 0 ] || fail "Undo left $(count undone.syb dog) dogs"
[ "$(count undone.syb zebra)" -eq 1 ] || fail "the zebra is gone"

# Edit's row $1 points below the menu's top chosen, then the document saved
# as $2.
editRowThenSave() {
    editMenuOf "$DOCNAME"
    click $((MENU_X + 160)) $((MENU_Y + $1))
    sleep 1
    saveAs "$2"
}

# Edit > Redo from the menu makes every dog again, and Edit > Undo from the
# menu brings the cats back once more.
editRowThenSave 51 redone
[ "$(count redone.syb dog)" -eq 150 ] || fail "Redo made $(count redone.syb dog) dogs, not 150"
[ "$(count redone.syb cat)" -eq 0 ] || fail "Redo left $(count redone.syb cat) cats"
editRowThenSave 29 undoneAgain
[ "$(count undoneAgain.syb cat)" -eq 150 ] || fail "the second Undo brought $(count undoneAgain.syb cat) cats back"
[ "$(count undoneAgain.syb zebra)" -eq 1 ] || fail "the zebra is gone after the second Undo"

# Replace All with nothing for a replacement: every cat goes, and each line
# closes up where its cat stood, in the window as in the file.
focusWindow "$PANEL" "^Find$"
placeOf "$PANEL" || fail "no place of the find panel"
click $((X + 200)) $((Y + 53))
xdotool key ctrl+a BackSpace
click $((X + 55)) $((Y + 137))
sleep 1
saveAs emptied
[ "$(count emptied.syb cat)" -eq 0 ] || fail "Replace All with nothing left $(count emptied.syb cat) cats"
[ "$(count emptied.syb zebra)" -eq 1 ] || fail "the zebra is gone"
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
xdotool key ctrl+Home 2>/dev/null
showsDocument "$DOCNAME" emptied.syb emptied || fail "the window does not show the first page as the file holds it"

focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
quitProgram
echo "PASS"
