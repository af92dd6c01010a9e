#!/bin/sh
# The built program with its address space capped (prlimit --as), on a
# private X server: a 30 MB RTF pasted into a new document fits in what the
# cap leaves, and Document > Save As writes it whole: the stored form goes
# to the file as it is made, and what the save keeps meanwhile grows with the
# paragraphs, not the words. The saved file opens with the last paragraph,
# and a kill (SIGTERM) after more typing writes the crash copy beside it.
# The cap is SCRIVLY_LIVE_CAP (2000 MB unless set). Skipped (status 77) when
# no X server can be started here, prlimit is missing, or the program is
# built with the address sanitizer (it cannot start under a cap).
#
#   live-save-large.sh <program> <docshow>
set -u
PROGRAM=$1
DOCSHOW=$2
LIVE_TOOLS="xclip prlimit"

. "$(dirname "$0")/live-session.sh"

CAP=${SCRIVLY_LIVE_CAP:-2000}
PARAGRAPHS=${SCRIVLY_LIVE_PARAGRAPHS:-250000}

cd "$WORK/docs"
# About 30 MB of RTF (SCRIVLY_LIVE_PARAGRAPHS paragraphs): words, some of
# them bold.
awk -v n="$PARAGRAPHS" 'BEGIN {
    printf "{\\rtf1\\ansi{\\fonttbl{\\f0 Times-Roman;}}\\f0\\fs24 ";
    for (i = 0; i < n; i++)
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
if ! running "$APP_PID" && grep -q "AddressSanitizer" "$WORK/app.log"; then
    APP_PID=
    echo "SKIP: the sanitized program cannot run under an address-space cap"
    exit 77
fi
waitFor "Untitled-1" || fail "no untitled document window"
rtfOnClipboard large.rtf || fail "the RTF did not reach the clipboard"
editMenuOf "Untitled-1"
pasteRow
for i in $(seq 1 3000); do
    running "$APP_PID" || fail "the program ended during the paste"
    xdotool search --onlyvisible --name "Import Problem|Not Enough Memory" >/dev/null 2>&1 &&
        fail "the paste did not fit under ${CAP} MB"
    xdotool search --onlyvisible --name "Untitled-1.* edited" >/dev/null 2>&1 && break
    sleep 0.2
done
waitFor "Untitled-1.* edited" || fail "the paste did not arrive"

# Save As by its key (the menu bar lies elsewhere under a window manager),
# a name, Return; the save then ends with the document named, or an alert.
focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
xdotool key super+shift+s
waitFor "^Save$" || fail "no save panel"
PANEL=$(xdotool search --sync --name "^Save$" | head -n1)
xdotool windowactivate --sync "$PANEL" 2>/dev/null || xdotool windowfocus --sync "$PANEL" ||
    fail "the save panel cannot be focused"
xdotool type --delay 30 "Large"
xdotool key Return
for i in $(seq 1 1200); do
    running "$APP_PID" || fail "the program ended during the save"
    xdotool search --onlyvisible --name "Large.syb" >/dev/null 2>&1 && break
    sleep 0.2
done
waitFor "Large.syb" || fail "the document was not saved: $(cat "$WORK/app.log")"
running "$APP_PID" || fail "the program ended during the save"
xdotool search --onlyvisible --name "^Save$" >/dev/null 2>&1 && fail "the save ended with an alert: $(cat "$WORK/app.log")"
grep -q "Saving .* failed" "$WORK/app.log" && fail "the save failed: $(cat "$WORK/app.log")"
LARGE=$(find "$WORK" -name Large.syb | head -n1)
[ -n "$LARGE" ] || fail "no Large.syb was written"
"$DOCSHOW" text "$LARGE" > shown.txt || fail "the saved file does not open"
grep -q "Paragraph $((PARAGRAPHS - 1)) holds a few words" shown.txt || fail "the saved file lacks the last paragraph"

focusWindow "$(visibleWindow "Large.syb")" "Large.syb"
xdotool type --delay 50 "Typed after"
waitFor "Large.syb.* edited" || fail "the typing did not edit the document"
kill -TERM "$APP_PID"
for i in $(seq 1 1200); do
    running "$APP_PID" || break
    sleep 0.1
done
running "$APP_PID" && fail "SIGTERM did not end the program"
APP_PID=
COPY=$(dirname "$LARGE")/Large_CRASH.syb
[ -f "$COPY" ] || fail "no crash copy beside the file: $(cat "$WORK/app.log")"
"$DOCSHOW" text "$COPY" > crashed.txt || fail "the crash copy does not open"
grep -q "Typed after" crashed.txt || fail "the crash copy lacks the typed words"
grep -q "Paragraph $((PARAGRAPHS - 1)) holds a few words" crashed.txt || fail "the crash copy lacks the last paragraph"
echo "PASS"
