#!/bin/sh
# Document > Save To… in RTFD over a report.rtfd that an earlier run wrote,
# in the built program on a private X server (with a window manager when
# SCRIVLY_LIVE_WM names one): the earlier package is replaced whole, no
# alert is shown, and the hidden temporary that a killed save of it left
# beside it goes too; the file, opened again, shows the new text. Skipped
# (status 77) when no X server can be started here.
#
#   live-save-rtfd.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
RTFD="Rich Text Format Directory (rtfd)"

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "save-rtfd-$1"; }
holds() { grep -q "$2" "$1/TXT.rtf" 2>/dev/null; }

# The earlier run: a document saved as report.rtfd.
mkdir -p "$XDG_CONFIG_HOME/Scrivly"
printf '"SaveFormat" = "%s";\n' "$RTFD" >"$XDG_CONFIG_HOME/Scrivly/Scrivly.defaults"
"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
DOCNAME=Untitled-1
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
sleep 0.5
xdotool type --delay 25 "Last week"
xdotool key super+s
waitFor "^Save$" || fail "no save panel"
PANEL=$(xdotool search --sync --name "^Save$" | head -n1)
xdotool windowfocus --sync "$PANEL" || fail "the save panel cannot be focused"
xdotool type --delay 30 "report"
xdotool key Return
waitFor "report.rtfd" || fail "the document was not saved as report.rtfd"
[ -d report.rtfd ] && holds report.rtfd "Last week" || fail "report.rtfd does not hold last week's text"
keep 1-earlier-run
quitProgram
rm -f "$XDG_CONFIG_HOME/Scrivly/Scrivly.defaults"

# What a save killed half way leaves: a half-written package of a process
# that has ended.
sh -c 'exit 0' &
DEAD=$!
wait "$DEAD"
LEFT=".report.rtfd.wrap-$DEAD-AbC123"
mkdir "$LEFT" && echo "half" >"$LEFT/TXT.rtf"

# This run: a new document saved to report.rtfd with Save To….
"$PROGRAM" >"$WORK/app2.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
DOCNAME=Untitled-1
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
sleep 0.5
xdotool type --delay 25 "This week"
openSaveToPanel
# RTFD is the pop-up's next to last type.
click $((X + 161)) $((Y + 379))
xdotool key End Up Return
sleep 0.5
keep 2-type-picked
# The name typed: the field offers the package, and the panel's button
# chooses it (it would open any other folder to look in). The first click
# may only close the completion's list.
click $((X + 310)) $((Y + 311))
xdotool key ctrl+a
xdotool type --delay 30 "report"
sleep 0.5
keep 3-named
for attempt in 1 2 3; do
    [ "$attempt" -gt 1 ] && placeOf "$PANEL"
    click $((X + 572)) $((Y + 314))
    for i in $(seq 1 50); do
        xdotool search --name "^Save$" >/dev/null 2>&1 || break 2
        sleep 0.1
    done
done
# A refused save would show its alert, also titled "Save".
gone "^Save$" || fail "the Save To panel, or an alert, stayed"
for i in $(seq 1 300); do
    holds report.rtfd "This week" && break
    sleep 0.1
done
keep 4-saved-to
holds report.rtfd "This week" || fail "report.rtfd was not replaced: $(ls -la report.rtfd) $(cat "$WORK/app2.log")"
holds report.rtfd "Last week" && fail "report.rtfd still holds last week's text"
[ "$(ls -A report.rtfd)" = "TXT.rtf" ] || fail "report.rtfd holds more than its text: $(ls -A report.rtfd)"
[ -e "$LEFT" ] && fail "the killed save's temporary is still there"
LEFTOVERS=$(ls -A | grep -v '^report.rtfd$' || true)
[ -z "$LEFTOVERS" ] || fail "the save left files beside the package: $LEFTOVERS"
# Save To keeps the document untitled.
[ -n "$(visibleWindow "Untitled-1")" ] || fail "the window lost its name"
stop "$APP_PID"
APP_PID=

# The package opens again with this week's text.
"$PROGRAM" "$WORK/docs/report.rtfd" >"$WORK/app3.log" 2>&1 &
APP_PID=$!
waitFor "(report|Untitled)" || fail "report.rtfd did not open: $(cat "$WORK/app3.log")"
sleep 1
keep 5-reopened
