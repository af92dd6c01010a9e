#!/bin/sh
# RTF as the commercial word processor writes it, opened from the command
# line of the built program on a private X server: a document with deleted
# and inserted revisions, hidden text, an annotation and numbered notes
# tells the user that parts were left out, and opens; the saved RTF holds
# the text as its author last meant it (no deleted or hidden words, the note
# numbers once). Then two-column pages with a page break and a section that
# begins a page open with both breaks kept as page breaks.
# SCRIVLY_KEEP_SHOTS keeps the screens. Skipped (status 77) when no X server
# can be started here.
#
#   live-rtf-shown.sh <program>
set -u
PROGRAM=$1
FIXTURES=$(cd "$(dirname "$0")/../../bundles/convala/tests/fixtures" && pwd)

. "$(dirname "$0")/live-session.sh"

cd "$WORK/docs"
cp "$FIXTURES/word_revisions_notes.rtf" revisions.rtf
cp "$FIXTURES/word_columns_breaks.rtf" columns.rtf

"$PROGRAM" revisions.rtf >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "^Import" || fail "no alert that the revisions and hidden text were left out"
keepShot rtf-shown-alert
ALERT=$(xdotool search --onlyvisible --name "^Import" | head -n1)
focusWindow "$ALERT" "^Import"
xdotool key Return
hidden "^Import" || fail "the alert did not go"
waitFor "Untitled-1" || fail "the RTF did not open"
keepShot rtf-shown-open
saveIn "Untitled-1" shown
# The inserted revision stays, marked as one ("\\revised").
grep -q "The plan was .*approved.* by the board\\. Its budget is in the appendix\\." "$SAVED" ||
    fail "$SAVED lost words"
for gone in rejected minutes "Check the figures" "taken out"; do
    grep -q "$gone" "$SAVED" && fail "\"$gone\" was kept in $SAVED"
done
# The references are raised as their writer raised them, so their words are
# read with the control words taken out.
WORDS=$(sed 's/\\[a-z]*-\{0,1\}[0-9]* \{0,1\}//g' "$SAVED")
echo "$WORDS" | grep -q "Apples,1 pears2 and plums\\*\\." || fail "the note references lost their numbers"
echo "$WORDS" | grep -q "1 Red ones\\." || fail "the note lost its number"

"$PROGRAM" columns.rtf >>"$WORK/app.log" 2>&1
waitFor "Untitled-2" || fail "the two-column RTF did not open"
keepShot rtf-shown-columns
saveIn "Untitled-2" columns-saved
# The page break and the section's new page are kept as breaks before
# their paragraphs; the column section's break is no page break.
[ "$(grep -c "pagebb" "$SAVED")" -eq 2 ] || fail "the page breaks were not kept in $SAVED"
echo "PASS"
