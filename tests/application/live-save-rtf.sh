#!/bin/sh
# Document > Save To… in RTF of a long document (its RTF goes to the disk
# in several pieces) over a report.rtf that is there already, in the built
# program on a private X server (with a window manager when SCRIVLY_LIVE_WM
# names one): the old file is replaced by the whole text, nothing is left
# beside it (also not the temporary of a save killed earlier), the window
# keeps its name, and the file, opened again, shows its text. Skipped
# (status 77) when no X server can be started here.
#
#   live-save-rtf.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
LINES=30000

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "save-rtf-$1"; }

# About 1.7 MB of text, a line to a paragraph.
{
    printf '{\\rtf1\\ansi\\deff0{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs24 '
    seq 1 "$LINES" | sed 's/.*/Line & of the long report, written to be saved in pieces.\\par/'
    printf 'The last line.}\n'
} >long.rtf
printf 'old report\n' >report.rtf
# What a save killed half way leaves: a temporary of a process that has
# ended.
sh -c 'exit 0' &
DEAD=$!
wait "$DEAD"
LEFT=".report.rtf.save-$DEAD-AbC123"
echo "half" >"$LEFT"

"$PROGRAM" long.rtf >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "(long|Untitled-1)" || fail "long.rtf did not open"
DOCNAME=Untitled-1
[ -n "$(visibleWindow "$DOCNAME")" ] || DOCNAME=long
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
keep 1-opened
openSaveToPanel
keep 2-save-to-panel
# RTF is the pop-up's last type.
click $((X + 161)) $((Y + 379))
xdotool key End Up Up Return
sleep 0.5
keep 2-type-picked
click $((X + 310)) $((Y + 311))
xdotool key ctrl+a
xdotool type --delay 30 "report"
sleep 0.5
keep 3-named
xdotool key Return
# The panel asks before replacing the file (a second window titled Save).
for i in $(seq 1 100); do
    [ "$(xdotool search --onlyvisible --name "^Save$" 2>/dev/null | wc -l)" -ge 2 ] && break
    sleep 0.1
done
[ "$(xdotool search --onlyvisible --name "^Save$" 2>/dev/null | wc -l)" -ge 2 ] || fail "no question before report.rtf is replaced"
keep 4-replace-asked
xdotool key alt+y
gone "^Save$" || fail "the Save To panel, or an alert, stayed"
for i in $(seq 1 600); do
    grep -q "The last line" report.rtf 2>/dev/null && break
    sleep 0.1
done
keep 5-saved-to
grep -q "The last line" report.rtf || fail "report.rtf was not replaced: $(head -c 200 report.rtf)"
head -c 6 report.rtf | grep -q '^{\\rtf1' || fail "report.rtf does not begin as RTF: $(head -c 40 report.rtf)"
[ "$(tail -c 2 report.rtf | od -An -c | tr -d ' ')" = '}\n' ] || fail "report.rtf does not end its group"
# Every line once, in order.
[ "$(grep -c "of the long report" report.rtf)" -eq "$LINES" ] || fail "report.rtf holds $(grep -c "of the long report" report.rtf) lines"
seq 1 "$LINES" >"$WORK/order.txt"
grep "of the long report" report.rtf | sed 's/.*Line \([0-9]*\) of.*/\1/' | cmp -s - "$WORK/order.txt" ||
    fail "report.rtf lost the lines' order"
[ -e "$LEFT" ] && fail "the killed save's temporary is still there"
LEFTOVERS=$(ls -A | grep -v -e '^report.rtf$' -e '^long.rtf$' || true)
[ -z "$LEFTOVERS" ] || fail "the save left files beside the report: $LEFTOVERS"
# Save To keeps the window's name.
[ -n "$(visibleWindow "$DOCNAME")" ] || fail "the window lost its name"
endProgram

# The report opens again with its text.
"$PROGRAM" "$WORK/docs/report.rtf" >"$WORK/app2.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "report.rtf did not open: $(cat "$WORK/app2.log")"
sleep 1
keep 6-reopened
echo "PASS"
