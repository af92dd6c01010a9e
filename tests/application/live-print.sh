#!/bin/sh
# A user prints a new document with crop marks into a PostScript file, in
# the built program on a private X server: Print... (Super-P) shows the
# print panel with the print accessory below its controls, a click turns
# crop marks on, the file's name goes into the File field (the printer menu
# offers "Save to File"), and Print writes the file, whose page carries the
# crop marks. Skipped (status 77) when no X server can be started here.
#
#   live-print.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screen with the panel and after Print.
set -u
PROGRAM=$1

. "$(dirname "$0")/live-session.sh"

OUT="$WORK/docs/printed.ps"
# No print system here: the panel offers only "Save to File".
CUPS_SERVER=/nonexistent/cups.sock "$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
DOCNAME="Untitled-1"
waitFor "Untitled-1" || fail "no untitled document window"
focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"

xdotool key super+p
waitFor "^Print$" || fail "Super-P did not show the print panel"
PANEL=$(visibleWindow "^Print$")
focusWindow "$PANEL" "^Print$"
placeOf "$PANEL" || fail "no place of the print panel"
HEIGHT=$(xwininfo -id "$PANEL" | sed -n 's/.*Height: *//p')
# The panel is 270 points of controls and 34 of accessory.
[ "$HEIGHT" -eq 304 ] || fail "the print panel is $HEIGHT high: no accessory below its controls"
keepShot panel

# Crop marks: the accessory's first switch, above the buttons.
click $((X + 20)) $((Y + 243))
# The file's name, in the File field.
click $((X + 220)) $((Y + 49))
xdotool key ctrl+a
xdotool type --delay 20 "$OUT"
keepShot chosen
# Print.
click $((X + 307)) $((Y + 282))
for i in $(seq 1 300); do
    [ -s "$OUT" ] && grep -q '%%EOF' "$OUT" && break
    sleep 0.1
done
[ -s "$OUT" ] || fail "Print wrote no file"
for i in $(seq 1 300); do
    [ -z "$(visibleWindow "^Print$")" ] && break
    sleep 0.1
done
[ -z "$(visibleWindow "^Print$")" ] || fail "the print panel stayed"
keepShot printed

# The page's clean-up draws the crop marks in registration colour.
grep -q '^%% BEGIN Layvane page cleanup' "$OUT" || fail "the page has no clean-up"
sed -n '/^%% BEGIN Layvane page cleanup/,/^%% END Layvane page cleanup/p' "$OUT" | grep -q '^1 1 1 1 k$' ||
    fail "the printed page has no crop marks"
grep -q ' false setbleed' "$OUT" || fail "the page bleeds, though bleed was not chosen"

focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
quitProgram
echo "PASS"
