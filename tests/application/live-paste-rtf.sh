#!/bin/sh
# RTF from another program pasted with Edit > Paste, chosen from the menu,
# into a document that has text and styles of its own, in the built program
# on a private X server: the pasted text arrives after the document's own
# with the fonts and colours it came with, its style of a name the document
# already has leaves the document's style as it was, and its new style joins
# the document's. SCRIVLY_KEEP_SHOTS keeps the screens. Skipped (status 77)
# when no X server can be started here.
#
#   live-paste-rtf.sh <program>
set -u
PROGRAM=$1
LIVE_TOOLS="xclip"

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "paste-rtf-${SCRIVLY_LIVE_WM:-bare}-$1"; }
cd "$WORK/docs"
printf '%s\n' '{\rtf1\ansi{\fonttbl{\f0 Times-Roman;}{\f1 Helvetica;}}{\colortbl;\red0\green0\blue0;\red200\green0\blue0;}' \
    '{\stylesheet{\s1\f1\fs28\b Heading;}{\s2\sbasedon1\snext2\f0\fs20\i Quote;}}' \
    '\pard\s1\f1\fs28\b Target heading\par' \
    '\pard\s2\f0\fs20\i A quoted line\par' \
    '\pard\plain\f0\fs24 Body with {\cf2 red words} in it.\par}' > target.rtf
printf '%s\n' '{\rtf1\ansi{\fonttbl{\f0 Helvetica;}{\f1 Courier;}{\f2 Times-Roman;}}{\colortbl;\red0\green0\blue255;\red0\green128\blue0;}' \
    '{\stylesheet{\s1\f1\fs36\b Heading;}{\s3\sbasedon1\snext3\f0\fs18 Note;}}' \
    '\pard\s1\f1\fs36\b Pasted heading\par' \
    '\pard\s3\f0\fs18 a note in {\cf1\f1\fs48 loud blue} and {\cf2 green}\par' \
    '\pard\plain\f2\fs24 plain end}' > clip.rtf

"$PROGRAM" target.rtf >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "target.rtf did not open"
# Another program's copy: RTF alone on the clipboard.
rtfOnClipboard clip.rtf || true
editMenuOf "Untitled-1"
keep 1-edit-menu
pasteRow
waitFor "Untitled-1.* edited" || { keep 2-not-pasted; fail "Edit > Paste changed nothing"; }
keep 2-pasted
saveIn "Untitled-1" result
# Saved as RTF again: the pasted paragraphs after the document's own, in
# their order.
order=
for words in "Target heading" "A quoted line" "red words" "Pasted heading" "loud blue" "plain end"; do
    line=$(grep -n "$words" "$SAVED" | head -n1 | cut -d: -f1)
    [ -n "$line" ] || fail "\"$words\" is missing from $SAVED: $(cat "$SAVED")"
    [ -z "$order" ] || [ "$line" -ge "$order" ] || fail "\"$words\" is out of its place in $SAVED: $(cat "$SAVED")"
    order=$line
done
# The pasted heading in its own font and size, the document's Heading as
# it was (14 points, not the pasted one's 18), the new Note style joined,
# and the pasted colours kept.
grep "Pasted heading" "$SAVED" | grep -q 'fs36' || fail "the pasted heading lost its size: $(cat "$SAVED")"
grep '\\stylesheet' "$SAVED" | grep -q 'fs28[^;]* Heading;' || fail "the document's Heading changed: $(cat "$SAVED")"
grep '\\stylesheet' "$SAVED" | grep -q ' Note;' || fail "the pasted Note style did not join: $(cat "$SAVED")"
grep '\\colortbl' "$SAVED" | grep -q 'red0\\green0\\blue255' || fail "the pasted blue is missing: $(cat "$SAVED")"
grep '\\colortbl' "$SAVED" | grep -q 'red0\\green128\\blue0' || fail "the pasted green is missing: $(cat "$SAVED")"
echo "PASS"
