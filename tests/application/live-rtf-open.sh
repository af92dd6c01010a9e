#!/bin/sh
# Files from other programs opened from the command line of the built
# program on a private X server. LibreOffice's RTF of a document with
# headings, a footnote, lists, a table, a picture, a header with the page
# number and two sections: the user is told that parts were left out (the
# picture, the table and the footnote as such), and the document opens with
# the footnote's text a paragraph of its own and the second section on a
# page of its own. Then a UTF-16 text file holding a line longer than a
# word may be: it opens (no "could not convert"), split where a word must
# end, and the user is told. SCRIVLY_KEEP_SHOTS keeps the screens. Skipped
# (status 77) when no X server can be started here.
#
#   live-rtf-open.sh <program> <docshow>
set -u
PROGRAM=$1
DOCSHOW=$2
FIXTURES=$(cd "$(dirname "$0")/../../bundles/convala/tests/fixtures" && pwd)

. "$(dirname "$0")/live-session.sh"

cd "$WORK/docs"
cp "$FIXTURES/libreoffice_sections_notes.rtf" notes.rtf

# Saves the window named $1 in the program's own form as $2.syb.
saveOwn() {
    focusWindow "$(visibleWindow "$1")" "$1"
    xdotool key super+shift+s
    waitFor "^Save$" || fail "no save panel for $1"
    PANEL=$(xdotool search --sync --name "^Save$" | head -n1)
    xdotool windowactivate --sync "$PANEL" 2>/dev/null || xdotool windowfocus --sync "$PANEL" ||
        fail "the save panel cannot be focused"
    xdotool type --delay 30 "$2"
    xdotool key Return
    waitFor "$2.syb" || fail "$1 was not saved in the program's form"
}
# Answers the lost-data alert: it must show.
lostDataTold() {
    waitFor "^Import" || fail "no alert that parts of $1 were left out"
    keepShot "$2"
    ALERT=$(xdotool search --onlyvisible --name "^Import" | head -n1)
    focusWindow "$ALERT" "^Import"
    xdotool key Return
    hidden "^Import" || fail "the alert did not go"
}

"$PROGRAM" notes.rtf >"$WORK/app.log" 2>&1 &
APP_PID=$!
lostDataTold notes.rtf rtf-open-alert
waitFor "Untitled-1" || fail "the RTF did not open as an untitled document"
keepShot rtf-open
saveOwn "Untitled-1" notes
# The footnote is the paragraph after the one that refers to it.
"$DOCSHOW" text notes.syb | tr '\n' '|' | grep -qF "|Body with a note and more words.|Footnote words here.|" ||
    fail "notes.syb holds \"$("$DOCSHOW" text notes.syb 2>&1)\""
"$DOCSHOW" text notes.syb | grep -qx "Closing words." || fail "the last words are missing"

# UTF-16 with its byte-order mark, one line of 33,000 letters.
{
    printf '\377\376'
    { printf 'Key caf\303\251:\n'; head -c 33000 /dev/zero | tr '\0' 'Q'; printf '\nDone.\n'; } | iconv -f UTF-8 -t UTF-16LE
} > key.txt
"$PROGRAM" key.txt >>"$WORK/app.log" 2>&1
lostDataTold key.txt text-open-alert
waitFor "Untitled-2" || fail "the text file did not open"
keepShot text-open
saveOwn "Untitled-2" key
"$DOCSHOW" text key.syb | head -n1 | grep -qx "Key café:" || fail "key.syb begins \"$("$DOCSHOW" text key.syb | head -n1)\""
"$DOCSHOW" text key.syb | tail -n1 | grep -qx "Done." || fail "key.syb ends \"$("$DOCSHOW" text key.syb | tail -n1)\""
[ "$("$DOCSHOW" text key.syb | sed -n 2p | tr -d ' ' | wc -c)" -eq 33001 ] || fail "the long line lost letters"
echo "PASS"
