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
cp "$FIXTURES/libreoffice_sections_notes.rtf" from-libreoffice.rtf

# Answers the lost-data alert: it must show.
lostDataTold() {
    waitFor "^Import" || fail "no alert that parts of $1 were left out"
    keepShot "$2"
    ALERT=$(xdotool search --onlyvisible --name "^Import" | head -n1)
    focusWindow "$ALERT" "^Import"
    xdotool key Return
    hidden "^Import" || fail "the alert did not go"
}

"$PROGRAM" from-libreoffice.rtf >"$WORK/app.log" 2>&1 &
APP_PID=$!
lostDataTold from-libreoffice.rtf rtf-open-alert
waitFor "Untitled-1" || fail "the RTF did not open as an untitled document"
keepShot rtf-open
saveIn "Untitled-1" notes
# As RTF again: the footnote is the paragraph after the one that refers to
# it, each paragraph ending its line.
BODY=$(grep -n "more words\\." "$SAVED" | head -n1 | cut -d: -f1)
NOTE=$(grep -n "Footnote words here\\." "$SAVED" | head -n1 | cut -d: -f1)
[ -n "$BODY" ] && [ -n "$NOTE" ] && [ "$NOTE" -gt "$BODY" ] || fail "$SAVED holds \"$(cat "$SAVED")\""
grep -q "Closing words" "$SAVED" || fail "the last words are missing"

# UTF-16 with its byte-order mark, one line of 33,000 letters.
{
    printf '\377\376'
    { printf 'Key caf\303\251:\n'; head -c 33000 /dev/zero | tr '\0' 'Q'; printf '\nDone.\n'; } | iconv -f UTF-8 -t UTF-16LE
} > long.txt
"$PROGRAM" long.txt >>"$WORK/app.log" 2>&1
lostDataTold long.txt text-open-alert
waitFor "Untitled-2" || fail "the text file did not open"
keepShot text-open
saveIn "Untitled-2" key
# Saved as text: every letter of the long line, split once where a word
# must end.
head -n1 "$SAVED" | grep -q "^Key caf" || fail "$SAVED begins \"$(head -n1 "$SAVED")\""
[ "$(sed -n 2p "$SAVED" | tr -cd 'Q' | wc -c)" -eq 33000 ] || fail "the long line lost letters"
grep -q "^Done\\." "$SAVED" || fail "the last line is missing"
echo "PASS"
