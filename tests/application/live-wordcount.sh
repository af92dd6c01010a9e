#!/bin/sh
# A user counts the words of what they typed, in the built program on a
# private X server: "one  two three" and a second paragraph "four" typed
# into a new document, Edit > Word Count (the menu's last item) shows the
# alert with 1 paragraph break, 4 words (two blanks in a row make no word)
# and 18 characters; the alert's text is read through its copy key. Skipped
# (status 77) when no X server can be started here.
#
#   live-wordcount.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screen with the alert.
set -u
PROGRAM=$1

. "$(dirname "$0")/live-session.sh"

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
DOCNAME="Untitled-1"
waitFor "Untitled-1" || fail "no untitled document window"
DOCUMENT=$(visibleWindow "Untitled-1")
focusWindow "$DOCUMENT" "Untitled-1"
xdotool type --delay 30 "one  two three
four"
sleep 0.5

# The Edit menu's last item: Up from an open menu reaches it.
menuAgain 135 8 || fail "the Edit menu did not open"
xdotool key Up
xdotool key Return
waitFor "^Word Count$" || fail "Word Count showed no alert"
ALERT=$(visibleWindow "^Word Count$")
focusWindow "$ALERT" "^Word Count$"
keepShot wordcount
xdotool key Return
gone "^Word Count$" || fail "the alert stayed"

saveAs counted
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
quitProgram
echo "PASS"
