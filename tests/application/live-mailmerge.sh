#!/bin/sh
# A user merges a letter with three records, in the built program on a
# private X server: the letter (a name and a city field, and a greeting only
# for Paris) opens from an interchange file and is saved, Document > Mail
# Merge… shows the merge panel, Load File… and the open panel load a CSV
# file with "Zoë Müller", the letter is chosen in the panel's list, Merge to
# New makes a new document of three letters, which is saved and read back,
# the letter's file keeping its bytes and time;
# then Merge to Printer writes one PostScript file through the print panel's
# "Save to File", which Ghostscript reads as three pages with the names in
# order and the greeting once. Skipped (status 77) when no X server can be
# started here.
#
#   live-mailmerge.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screen with the panel, the merged
# document and the print panel.
set -u
PROGRAM=$1
DOCSHOW=$2
LIVE_TOOLS=gs

. "$(dirname "$0")/live-session.sh"

# ESC GS code arguments RS; each argument ends with US.
token() { printf '\033\035%s' "$1"; shift; for a in "$@"; do printf '%s\037' "$a"; done; printf '\036'; }
{
    token FDT 1 3 00 0 Times-Roman 00
    token SPF 0 0 12 0 240 Times-Roman
    printf 'Dear '; token ITR Name; printf ','
    token HNL
    token ITR "IF City == Paris"; printf 'Bonjour!'; token ITR ENDIF
    token HNL
    printf 'Greetings to '; token ITR City
    token HNL
} > from-another-program.icf
printf 'Name,City\r\n"Zo\303\253 M\303\274ller",Paris\r\nBob,Lyon\r\nAl,Nice\r\n' > people.csv
OUT="$WORK/docs/letters.ps"

# No print system here: the print panel offers only "Save to File".
CUPS_SERVER=/nonexistent/cups.sock "$PROGRAM" from-another-program.icf >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "the letter did not open"
# Saved under a name: in the interchange format it came in, or in the
# program's own.
focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
xdotool key super+shift+s
waitFor "^Save$" || fail "no save panel"
focusWindow "$(visibleWindow "^Save$")" "^Save$"
xdotool type --delay 30 "letter"
xdotool key Return
waitFor "letter\.[is][cy][fb]" || { keepShot mailmerge-0-save; fail "the letter was not saved"; }
DOCNAME="letter\.[is][cy][fb]"
# The letter's file, its bytes and a time long past: a merge must write
# neither.
for i in $(seq 1 100); do LETTER=$(ls "$WORK"/docs/letter.* 2>/dev/null | head -n1); [ -s "$LETTER" ] && break; sleep 0.1; done
[ -s "$LETTER" ] || fail "no letter file"
touch -d "2001-09-09 01:46:40" "$LETTER"
LETTER_SUM=$(md5sum < "$LETTER")
LETTER_TIME=$(stat -c %Y "$LETTER")

# Document > Mail Merge…, the menu's last item.
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
menuAgain 78 8 || fail "the Document menu did not open"
xdotool key Up
xdotool key Return
waitFor "Merge Tool \* Merge Data 0 X 0" || fail "Mail Merge… showed no merge panel"
PANEL=$(visibleWindow "Merge Data")
focusWindow "$PANEL" "Merge Data"
placeOf "$PANEL" || fail "no place of the merge panel"
keepShot mailmerge-1-panel

# Load File…, and the file's name in the open panel, which says what it
# opens.
click $((X + 210)) $((Y + 394))
waitFor "^Load Merge Data$" || fail "Load File… showed no open panel titled Load Merge Data"
focusWindow "$(visibleWindow "^Load Merge Data$")" "^Load Merge Data$"
xdotool type --delay 30 "$WORK/docs/people.csv"
xdotool key Return
waitFor "people.csv \* Merge Data 3 X 2" || fail "the panel's title does not show the loaded data"

# The letter, the list's only document; then Merge to New.
click $((X + 110)) $((Y + 43))
keepShot mailmerge-2-loaded
click $((X + 482)) $((Y + 394))
waitFor "^Untitled-" || fail "Merge to New made no document"
sleep 2
keepShot mailmerge-3-merged
DOCNAME="^Untitled-"
saveAs merged
text=$("$DOCSHOW" text merged.syb) || fail "merged.syb cannot be read"
expected="Dear Zoë Müller,
Bonjour!
Greetings to Paris
Dear Bob,
Greetings to Lyon
Dear Al,
Greetings to Nice"
[ "$(printf '%s\n' "$text" | grep -v '^$')" = "$expected" ] || fail "merged.syb holds \"$text\""
# The template was not written by the merge.
[ "$(md5sum < "$LETTER")" = "$LETTER_SUM" ] || fail "Merge to New wrote the letter's file"
[ "$(stat -c %Y "$LETTER")" = "$LETTER_TIME" ] || fail "Merge to New touched the letter's file"

# Merge to Printer: the panel (behind the new document) comes forward from
# the menu again; the print panel shows once, the file's name goes into its
# File field.
focusWindow "$(visibleWindow "merged.syb")" "merged.syb"
menuAgain 78 8 || fail "the Document menu did not open"
xdotool key Up
xdotool key Return
waitFocus "Merge Data" || fail "Mail Merge… did not bring the panel forward"
click $((X + 346)) $((Y + 394))
waitFor "^Print$" || { keepShot mailmerge-9-noprint; fail "Merge to Printer showed no print panel"; }
PRINT=$(visibleWindow "^Print$")
focusWindow "$PRINT" "^Print$"
placeOf "$PRINT" || fail "no place of the print panel"
click $((X + 220)) $((Y + 49))
xdotool key ctrl+a
xdotool type --delay 20 "$OUT"
keepShot mailmerge-4-print
click $((X + 307)) $((Y + 282))
for i in $(seq 1 300); do
    [ -s "$OUT" ] && grep -q '%%EOF' "$OUT" && break
    sleep 0.1
done
[ -s "$OUT" ] || fail "Merge to Printer wrote no file"
hidden "^Print$" || fail "the print panel stayed"

printed=$(gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- "$OUT" 2>/dev/null) ||
    fail "Ghostscript cannot read the printed file"
# The pages Ghostscript finds (one bounding box a page), and those the file says.
sheets=$(gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox "$OUT" 2>&1 | grep -c '^%%BoundingBox')
[ "$sheets" -eq 3 ] || fail "Ghostscript finds $sheets pages, not 3"
[ "$(grep -c '^%%Page:' "$OUT")" -eq 3 ] || fail "the printed file does not list 3 pages"
names=$(printf '%s\n' "$printed" | grep -o 'Zoë Müller\|Bob\|Al\b' | tr '\n' ' ')
[ "$names" = "Zoë Müller Bob Al " ] || fail "the printed names are \"$names\": $printed"
[ "$(printf '%s\n' "$printed" | grep -c 'Bonjour!')" -eq 1 ] || fail "the greeting is not printed once: $printed"
# Each value takes its token's place exactly: the comma follows the name.
[ "$(printf '%s\n' "$printed" | grep -c 'Müller,\|Bob,\|Al,')" -eq 3 ] || fail "a comma is not right after its name: $printed"

focusWindow "$(visibleWindow "merged.syb")" "merged.syb"
echo "PASS"
