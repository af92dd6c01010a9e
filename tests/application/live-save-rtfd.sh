#!/bin/sh
# Document > Save To… in RTFD over a report.rtfd that an earlier run wrote,
# in the built program on a private X server (with a window manager when
# SCRIVLY_LIVE_WM names one): the panel asks before it replaces the
# package, as it does for a file; No keeps it byte for byte, Yes replaces it
# whole, and the hidden temporary that a killed save of it left beside it
# goes too. Then Document > Open… with the package's name opens it as a
# document instead of looking into it. Skipped (status 77) when no X server
# can be started here.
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
cp -a report.rtfd "$WORK/before.rtfd"
# Clicks the panel's Save button until a question over the panel (a
# second window titled Save) shows.
askedToReplace() {
    for attempt in 1 2 3; do
        [ "$attempt" -gt 1 ] && placeOf "$PANEL"
        click $((X + 572)) $((Y + 314))
        for i in $(seq 1 50); do
            [ "$(xdotool search --onlyvisible --name "^Save$" 2>/dev/null | wc -l)" -ge 2 ] && return 0
            xdotool search --name "^Save$" >/dev/null 2>&1 || return 1
            sleep 0.1
        done
    done
    return 1
}
# The package is not replaced before the user says so: No keeps it, byte for
# byte, and the panel stays.
askedToReplace || fail "no question before report.rtfd is replaced"
keep 4-replace-asked
xdotool key alt+n
for i in $(seq 1 100); do
    [ "$(xdotool search --onlyvisible --name "^Save$" 2>/dev/null | wc -l)" -eq 1 ] && break
    sleep 0.1
done
[ "$(xdotool search --onlyvisible --name "^Save$" 2>/dev/null | wc -l)" -eq 1 ] || fail "No left the question up, or took the panel away"
keep 5-kept
diff -r report.rtfd "$WORK/before.rtfd" >/dev/null || fail "report.rtfd changed although the user said No"
# Asked again, Yes replaces it.
placeOf "$PANEL"
click $((X + 310)) $((Y + 311))
xdotool key ctrl+a
xdotool type --delay 30 "report"
sleep 0.5
askedToReplace || fail "no question the second time"
xdotool key alt+y
# A refused save would show its alert, also titled "Save".
gone "^Save$" || fail "the Save To panel, or an alert, stayed"
for i in $(seq 1 300); do
    holds report.rtfd "This week" && break
    sleep 0.1
done
keep 6-saved-to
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

# The package opens again with this week's text, chosen in the Open panel
# by its name (Document > Open...): as a document, not a folder to look in.
"$PROGRAM" >"$WORK/app3.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
menuBarPlace
menuAgain $((MENU_X + 78)) $((MENU_Y + 8)) || fail "the Document menu did not open"
click $((MENU_X + 100)) $((MENU_Y + 74))
waitFor "^Open$" || fail "no Open panel"
focusWindow "$(visibleWindow "^Open$")" "^Open$"
xdotool type --delay 30 "report.rtfd"
sleep 0.5
keep 7-open-panel
xdotool key Return
hidden "^Open$" || { keep 8-still-open; fail "the Open panel went into report.rtfd instead of opening it"; }
# Opened, the package's document takes the untouched window's place under a
# name of its own.
waitFor "(report|Untitled-2)" || fail "report.rtfd did not open: $(cat "$WORK/app3.log")"
sleep 1
keep 8-opened
