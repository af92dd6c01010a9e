#!/bin/sh
# The built program with its address space capped (prlimit --as), on a
# private X server: a letter typed and not saved, then an RTF far too large
# for what is left pasted with Edit > Paste into a second document. The
# paste ends with an alert, and the program goes on: keys typed next into
# the second document arrive there, in a document that holds nothing of the
# failed paste. A kill (SIGTERM, as a logout sends) then writes both crash
# copies, the letter's with its words. The cap is SCRIVLY_LIVE_CAP (1200 MB
# unless set); SCRIVLY_KEEP_SHOTS keeps the screens. Skipped (status 77)
# when no X server can be started here, prlimit is missing, or the program
# is built with the address sanitizer (it cannot start under a cap).
#
#   live-memory.sh <program>
set -u
PROGRAM=$1
LIVE_TOOLS="xclip prlimit"

. "$(dirname "$0")/live-session.sh"

CAP=${SCRIVLY_LIVE_CAP:-1200}

keep() { keepShot "memory-${SCRIVLY_LIVE_WM:-bare}-$1"; }
cd "$WORK/docs"
# About 40 MB of RTF: paragraphs of words, some of them bold.
awk 'BEGIN {
    printf "{\\rtf1\\ansi{\\fonttbl{\\f0 Times-Roman;}}\\f0\\fs24 ";
    for (i = 0; i < 400000; i++)
        printf "Paragraph %d holds {\\b a few} words of its own, and then some more.\\par\n", i;
    printf "}";
}' > large.rtf

prlimit --as=$((CAP * 1024 * 1024)) "$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
for i in $(seq 1 600); do
    running "$APP_PID" || break
    xdotool search --onlyvisible --name "Untitled-1" >/dev/null 2>&1 && break
    sleep 0.1
done
# A program built with the address sanitizer cannot start in a capped
# address space (its shadow memory alone is larger).
if ! running "$APP_PID" && grep -q "AddressSanitizer" "$WORK/app.log"; then
    APP_PID=
    echo "SKIP: the sanitized program cannot run under an address-space cap"
    exit 77
fi
waitFor "Untitled-1" || fail "no untitled document window"
LETTER=$(xdotool search --sync --name "Untitled-1" | head -n1)
focusWindow "$LETTER" "Untitled-1"
xdotool type --delay 30 "Dear friend these words are unsaved"
waitFor "Untitled-1.* edited" || fail "the letter was not edited"
keep 1-letter

# A second document, and the large RTF on the clipboard.
xdotool key super+n
waitFor "Untitled-2" || fail "File > New made no second document"
rtfOnClipboard large.rtf || true
editMenuOf "Untitled-2"
pasteRow
alerted=
for i in $(seq 1 1800); do
    running "$APP_PID" || fail "the program ended during the paste"
    if xdotool search --onlyvisible --name "Import Problem|Not Enough Memory" >/dev/null 2>&1; then
        alerted=1
        break
    fi
    xdotool search --onlyvisible --name "Untitled-2.* edited" >/dev/null 2>&1 && break
    sleep 0.2
done
[ -n "$alerted" ] || echo "NOTE: the paste fitted under ${CAP} MB"
running "$APP_PID" || fail "the program ended after the paste"
[ -n "$alerted" ] && xdotool key Return
sleep 3
keep 3-after-ok
xdotool type --delay 50 "Typed after"
sleep 3
keep 4-typed

# A logout's kill: the letter's crash copy holds its words.
kill -TERM "$APP_PID"
for i in $(seq 1 600); do
    running "$APP_PID" || break
    sleep 0.1
done
running "$APP_PID" && fail "SIGTERM did not end the program"
APP_PID=
grep -q "Unexpected signal: 15" "$WORK/app.log" || fail "no crash save on SIGTERM: $(cat "$WORK/app.log")"
copy=$(find "$WORK" -name '*Untitled-1*_CRASH*' | head -n1)
[ -n "$copy" ] || fail "no crash copy of the letter: $(cat "$WORK/app.log")"
grep -a -q "unsaved" "$copy" || fail "the crash copy $copy lacks the typed words"
second=$(find "$WORK" -name '*Untitled-2*_CRASH*' | head -n1)
[ -n "$second" ] || fail "no crash copy of the second document"
grep -a -q "Typed" "$second" || fail "the second copy lacks the typed words"
if [ -n "$alerted" ]; then grep -a -q "holds" "$second" && fail "the failed paste left its text in the second document"; fi
echo "PASS"
