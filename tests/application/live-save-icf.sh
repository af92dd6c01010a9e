#!/bin/sh
# Saving in the interchange format in the built program, on a private X
# server (with a window manager when SCRIVLY_LIVE_WM names one): with the
# "SaveFormat" preference set to it, a new document's Save asks for ".icf"
# and writes the interchange file with the typed text (L with stroke in the
# Central European code page); Document > Save To… offers the same type in
# its pop-up and writes it under another name, while the window keeps its
# name; the saved file, opened by a new launch, comes up as an untitled
# interchange document with nothing said to be lost. Skipped (status 77)
# when no X server can be started here.
#
#   live-save-icf.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
TEXT="Written through the interchange format"
# Letters none of the format's other code pages has.
STROKE="Łukasz łowi"
ICF="Quorlen Interchange Format (icf)"

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "save-icf-$1"; }
# The file begins with the font table's token and holds the text.
isInterchange() {
    [ -f "$1" ] || fail "$1 is not on disk"
    [ "$(head -c 5 "$1" | od -An -c | tr -d ' \n')" = "033035FDT" ] || fail "$1 does not begin with a token: $(head -c 16 "$1" | od -An -c)"
    grep -q "$TEXT" "$1" || fail "$1 does not hold the text"
    grep -q "XCS852" "$1" || fail "$1 does not hold the L with stroke in code page 852"
}

mkdir -p "$XDG_CONFIG_HOME/Scrivly"
printf '"SaveFormat" = "%s";\n' "$ICF" >"$XDG_CONFIG_HOME/Scrivly/Scrivly.defaults"

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
DOCNAME=Untitled-1
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
sleep 0.5
xdotool type --delay 25 "$TEXT $STROKE"

# Save: the panel asks for the preference's type.
xdotool key super+s
waitFor "^Save$" || fail "no save panel"
PANEL=$(xdotool search --sync --name "^Save$" | head -n1)
xdotool windowfocus --sync "$PANEL" || fail "the save panel cannot be focused"
keep 1-save-panel
xdotool type --delay 30 "letter"
xdotool key Return
waitFor "letter.icf" || fail "the document was not saved as letter.icf"
isInterchange letter.icf
DOCNAME=letter.icf
keep 2-saved

# Save To…: the pop-up lists the type; picked by typing its first letter
# once the pop-up is open.
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
openSaveToPanel
keep 3-save-to-panel
click $((X + 161)) $((Y + 379))
xdotool key Down Down Return
sleep 0.5
keep 4-type-picked
# The name field, its text replaced.
nameInSavePanel copy
for i in $(seq 1 300); do
    [ -f copy.icf ] && break
    sleep 0.1
done
isInterchange copy.icf
# Save To keeps the document's own name.
[ -n "$(visibleWindow "letter.icf")" ] || fail "the window lost its name"
xdotool search --onlyvisible --name "copy.icf" >/dev/null 2>&1 && fail "the window took the copy's name"
cmp -s letter.icf copy.icf || fail "the copy differs from the saved document"
keep 5-copied
quitProgram

# The saved file opens again, through the program's interchange reader, as
# a new untitled document showing the text.
"$PROGRAM" "$WORK/docs/letter.icf" >"$WORK/app2.log" 2>&1 &
APP_PID=$!
waitFor "Untitled" || fail "letter.icf did not open: $(cat "$WORK/app2.log")"
sleep 1
keep 6-opened
# The program's own file brings nothing it has to say was lost.
for i in $(seq 1 30); do
    ALERT=$(xdotool search --onlyvisible --name "^Import\$" 2>/dev/null | head -n1)
    [ -n "$ALERT" ] && fail "opening the program's own interchange file told of a loss"
    sleep 0.1
done
# An opened interchange file is a new document of that format.
[ -n "$(visibleWindow "Untitled-1 \\* Quorlen Interchange Format")" ] || fail "the opened file is not an untitled interchange document"
keep 7-read
