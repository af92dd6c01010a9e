#!/bin/sh
# A user works with paragraph styles in the built program on a private X
# server: Paragraph Styles opens from Format > Text and by Super-Y; New
# defines a style from the caret's paragraph and names it, Apply gives it to
# another paragraph, Edit centres it, sets its font to 18 points through
# the font panel that its Set... shows, and applies, Delete removes it. The
# document saved after each step is read back: which paragraph has which
# style and alignment, and every word still there. A style's icon dragged
# onto a paragraph styles it. Skipped (status 77) when
# no X server can be started here.
#
#   live-styles.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screen after each step.
set -u
PROGRAM=$1
DOCSHOW=$2

LIVE_TOOLS="pamcut pnmtoplainpnm"
. "$(dirname "$0")/live-session.sh"

# The colour ("R G B") the screen shows at X $1, Y $2.
pixelAt() {
    xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -left "$1" -top "$2" -width 1 -height 1 |
        pnmtoplainpnm | tail -n +4 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'
}

# The style and alignment of paragraph $2 (from 1) of document $1.
styleOf() { "$DOCSHOW" paragraphs "$1" | sed -n "$2p" | awk '{print $NF " " $1}'; }
# Clicks at a place in the styles panel (X, Y from its top left).
inPanel() {
    placeOf "$PANEL" || fail "no place of the styles panel"
    click $((X + $1)) $((Y + $2))
}
# Waits for the style editor and sets EDITOR, EX and EY.
waitEditor() {
    waitFor "^Paragraph Style\$" || fail "the style editor did not open"
    EDITOR=$(visibleWindow "^Paragraph Style\$")
    placeOf "$EDITOR" || fail "no place of the editor"
    EX=$X
    EY=$Y
}
# The rows of the list, 18 points each, and the buttons below it.
ROW0=20
NEW_X=58
NEW_Y=247
DELETE_X=41
EDIT_X=110
APPLY_X=178
LOWER_Y=277

# By the menu: Format > Text > Paragraph Styles..., just above Tabs....
"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
openMenu 183 8 || fail "the Format menu did not open"
click 198 51
xdotool mousemove 323 366 click 1
waitFor "^Paragraph Styles\$" || fail "Format > Text > Paragraph Styles... did not show the panel"
keepShot menu
quitProgram
# A fresh start that does not bring the panel back.
rm -rf "$WORK/config" && mkdir -p "$WORK/config"

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
DOCNAME="Untitled-1"
waitFor "Untitled-1" || fail "no untitled document window"
DOCUMENT=$(visibleWindow "Untitled-1")
focusWindow "$DOCUMENT" "Untitled-1"
xdotool type --delay 20 "Alpha one
Beta two
Gamma three"
xdotool key super+y
waitFor "^Paragraph Styles\$" || fail "Super-Y did not show the panel"
PANEL=$(visibleWindow "^Paragraph Styles\$")
sleep 1
keepShot opened

# New: a style from the caret's paragraph (Gamma), named Quote and saved.
inPanel $NEW_X $NEW_Y
waitEditor
xdotool key ctrl+a
xdotool type --delay 30 "Quote"
xdotool key Tab
keepShot new
click $((EX + 280)) $((EY + 536))
gone "^Paragraph Style\$" || fail "Save did not end the editor"

# Apply: the caret into Alpha (the first line of the text), Quote's row, Apply.
focusWindow "$DOCUMENT" "Untitled-1"
xdotool key ctrl+Home 2>/dev/null
inPanel 100 $((ROW0 + 18))
inPanel $APPLY_X $LOWER_Y
sleep 1
keepShot applied
saveAs applied
[ "$(styleOf applied.syb 1)" = "Quote 0" ] || fail "Apply gave Alpha \"$(styleOf applied.syb 1)\""
"$DOCSHOW" styles applied.syb | grep -q "Quote;" || fail "Quote is not in the sheet"

# Edit: centred; the font's Set... shows the font panel beside the editor,
# which takes a size typed into it and its own Set while the editor waits;
# then Apply (save and apply to the paragraphs of the style).
inPanel 100 $((ROW0 + 18))
inPanel $EDIT_X $LOWER_Y
waitEditor
keepShot edit
click $((EX + 180)) $((EY + 81))
click $((EX + 256)) $((EY + 107))
waitFor "^Font\$" || fail "Set... of the editor's font did not show the font panel"
FONTS=$(visibleWindow "^Font\$")
placeOf "$FONTS" || fail "no place of the font panel"
click $((X + 115)) $((Y + 75))
xdotool key ctrl+a
xdotool type --delay 30 "18"
click $((X + 270)) $((Y + 148))
keepShot font-set
click $((EX + 388)) $((EY + 536))
gone "^Paragraph Style\$" || fail "Apply did not end the editor"
sleep 1
keepShot edited
saveAs edited
[ "$(styleOf edited.syb 1)" = "Quote 2" ] || fail "the edited style left Alpha \"$(styleOf edited.syb 1)\""
"$DOCSHOW" stylefonts edited.syb | grep -q "^Quote [^ ]* 18\$" ||
    fail "the font panel gave Quote no font of 18 points: $("$DOCSHOW" stylefonts edited.syb)"

# A drag: Quote's icon (beside its name, the two centred in the row) onto
# Beta styles that paragraph. The drag enters the document window at its
# edge, where nothing takes a style, and must go on to the text.
placeOf "$DOCUMENT" || fail "no place of the document window"
DX=$X
DY=$Y
placeOf "$PANEL" || fail "no place of the styles panel"
xdotool mousemove $((X + 89)) $((Y + ROW0 + 18))
sleep 0.3
xdotool mousedown 1
sleep 0.3
for step in $(seq 1 20); do
    xdotool mousemove $((X + 89 + (DX + 124 - X - 89) * step / 20)) $((Y + ROW0 + 18 + (DY + 122 - Y - ROW0 - 18) * step / 20))
    sleep 0.05
done
sleep 0.3
keepShot dragging
xdotool mouseup 1
sleep 1
saveAs dragged
[ "$(styleOf dragged.syb 2)" = "Quote 2" ] || fail "the drag gave Beta \"$(styleOf dragged.syb 2)\""
[ "$(styleOf dragged.syb 3)" = "- 0" ] || fail "the drag styled Gamma too: \"$(styleOf dragged.syb 3)\""

# Delete: Quote's row, Delete, and Delete in the alert.
inPanel 100 $((ROW0 + 18))
inPanel $DELETE_X $LOWER_Y
waitFor "Delete Style" || fail "no alert for Delete"
xdotool key Return
gone "Delete Style" || fail "the alert stayed"
sleep 1
keepShot deleted
# Where Quote's row was, the list shows what it shows below its last row,
# not a row left behind (left of the centred names and icons).
placeOf "$PANEL" || fail "no place of the styles panel"
FREED=$(pixelAt $((X + 20)) $((Y + ROW0 + 18)))
BELOW=$(pixelAt $((X + 20)) $((Y + ROW0 + 120)))
[ -n "$FREED" ] && [ "$FREED" = "$BELOW" ] || fail "the deleted row's place shows $FREED, the list below it $BELOW"
saveAs deleted
"$DOCSHOW" styles deleted.syb | grep -q "Quote;" && fail "Quote is still in the sheet"
"$DOCSHOW" paragraphs deleted.syb | grep -q " Quote\$" && fail "a paragraph still has Quote"
[ "$("$DOCSHOW" text deleted.syb)" = "Alpha one
Beta two
Gamma three" ] || fail "the text changed: $("$DOCSHOW" text deleted.syb)"

focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
quitProgram
echo "PASS"
