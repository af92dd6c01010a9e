#!/bin/sh
# Undo, Redo and object links in a page-layout document, in the built
# program on a private X server (with a window manager when SCRIVLY_LIVE_WM
# names one), through the menus:
# - the first page's text column (a copy of the master column) unlocked
#   with Arrange > Unlock and mirrored with Arrange > Flip Horizontally, the
#   page deleted in View > Pages…; Edit > Undo three times gives back the
#   page with the column mirrored, then unmirrored where it stood, then
#   locked: its text stays on the page;
# - a box of another saved document copied, Edit > Paste and Link: Undo
#   takes the picture away, the box's line is made 8 points wide and its
#   document saved, and Edit > Redo brings the picture back showing it;
# - Edit > Paste of the same copy, and the linked picture cloned with
#   Arrange > Move By…: neither copy counts as linked, and Break in
#   Arrange > Links… on their rows breaks nothing; on the picture's row it
#   breaks the picture's link.
# The saved document says so at each step. Skipped (status 77) when no X
# server can be started here.
#
#   live-layout-undo.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "layout-undo-${SCRIVLY_LIVE_WM:-bare}-$1"; }
# A row of a menu of the menu bar: the menu's title at x $1, the row at
# ($2, $3).
menuRow() {
    menuBarPlace
    menuAgain $((MENU_X + $1)) $((MENU_Y + 8)) || fail "the menu at $1 did not open"
    click $((MENU_X + $2)) $((MENU_Y + $3))
}
undo() { menuRow 135 160 29; }
redo() { menuRow 135 160 51; }
focusLayout() { focusWindow "$(visibleWindow "layout.lvb")" "layout.lvb"; }
focusSource() {
    # Without a window manager focus does not raise: the other window would
    # take the clicks.
    xdotool windowraise "$SOURCE" 2>/dev/null
    focusWindow "$SOURCE" "source.syb"
}
# Saved with the key, the page-layout document's "docshow MODE" says $2 (a
# minute at most).
saysNow() {
    focusLayout
    xdotool key super+s
    docshowSays "$1" layout.lvb "$2"
}
# A page point of the page-layout window's first page, clicked.
clickPage() { click $((LX + 29 + $1)) $((LY + 32 + $2)); }
selectTool() {
    placeOf "$(visibleWindow "^Tools\$")" || fail "no place of the tool palette"
    click $((X + 20)) $((Y + 17))
}
items() { "$DOCSHOW" items layout.lvb 2>/dev/null; }
serials() { "$DOCSHOW" serials layout.lvb 2>/dev/null; }

"$DOCSHOW" layoutsample "$WORK/docs/layout.lvb" || fail "docshow wrote no page-layout document"
cp "$(dirname "$0")/fixtures/box.syb" "$WORK/docs/source.syb"
"$PROGRAM" "$WORK/docs/source.syb" "$WORK/docs/layout.lvb" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "source.syb" || fail "the document with the box did not open"
waitFor "layout.lvb" || fail "the page-layout document did not open"
waitFor "^Tools\$" || fail "no tool palette"
SOURCE=$(visibleWindow "source.syb")
xdotool windowmove "$SOURCE" 630 150
placeOf "$SOURCE" || fail "no place of the source window"
SX=$X
SY=$Y
LAYOUT=$(visibleWindow "layout.lvb")
xdotool windowraise "$LAYOUT" 2>/dev/null
focusLayout
placeOf "$LAYOUT" || fail "no place of the page-layout window"
LX=$X
LY=$Y
saysNow pages "2 2" || fail "the page-layout document is not two pages: $("$DOCSHOW" pages layout.lvb 2>&1)"
FIRST=$(items | awk '$1 == 0 && $2 == "TextItem" { print $3 }')
[ "$FIRST" = "72.0" ] || fail "the first page's column stands at \"$FIRST\", not 72: $(items)"

# ---- Unlock, Flip Horizontally, the page deleted, Undo three times.
selectTool
clickPage 300 250
menuRow 243 263 185
menuRow 243 290 321
keep 1-flipped
saysNow items "$(items | sed '1s/^0 TextItem 72.0/0 TextItem 540.0/')" ||
    fail "Flip Horizontally did not mirror the first page's column: $(items)"
menuRow 295 328 297
waitFor "^Pages\$" || fail "no pages navigator"
placeOf "$(visibleWindow "^Pages\$")" || fail "no place of the navigator"
click $((X + 48)) $((Y + 60))
click $((X + 180)) $((Y + 168))
waitFor "^Delete Pages\$" || fail "no delete alert"
xdotool key Return
hidden "^Delete Pages\$" || fail "the delete alert stayed up"
focusLayout
xdotool key super+s
for i in $(seq 1 300); do
    items | grep -q ItemBox || break
    sleep 0.2
done
items | grep -q ItemBox && fail "the first page was not deleted: $(items)"
keep 2-deleted
undo
keep 3-undo-delete
saysNow items "$(printf '0 TextItem 540.0 72.0 468.0 300.0\n0 ItemBox 72.0 420.0 120.0 80.0\n1 TextItem 72.0 72.0 468.0 300.0')" ||
    fail "Undo of the deletion did not give back the page as it left: $(items)"
undo
undo
keep 4-undone
saysNow items "$(printf '0 TextItem 72.0 72.0 468.0 300.0\n0 ItemBox 72.0 420.0 120.0 80.0\n1 TextItem 72.0 72.0 468.0 300.0')" ||
    fail "Undo of all three did not give back the column where it stood: $(items)"
redo
redo
redo
saysNow pages "2 2" || fail "Redo of all three: $("$DOCSHOW" pages layout.lvb 2>&1)"
items | grep -q ItemBox && fail "Redo of all three did not delete the page again: $(items)"
undo
undo
undo
saysNow items "$(printf '0 TextItem 72.0 72.0 468.0 300.0\n0 ItemBox 72.0 420.0 120.0 80.0\n1 TextItem 72.0 72.0 468.0 300.0')" ||
    fail "Undo of all three once more: $(items)"

# ---- Paste and Link of the source's box; Undo, the box changed, Redo.
focusSource
selectTool
click $((SX + 278)) $((SY + 388))
xdotool key super+c
sleep 0.5
xdotool key super+s
focusLayout
xdotool key Escape
menuRow 135 165 141
keep 5-linked
saysNow serials "0 PlacedItem 1 linked" || fail "Paste and Link made no linked picture: $(serials)"
BEFORE=$(items | awk '$2 == "PlacedItem" { print $5 }')
undo
saysNow serials "" || fail "Undo left the picture: $(serials)"
focusSource
menuRow 183 200 95
click $((MENU_X + 308)) $((MENU_Y + 229))
xdotool key super+s
for i in $(seq 1 300); do
    xdotool getwindowname "$SOURCE" 2>/dev/null | grep -q "edited" || break
    sleep 0.2
done
focusLayout
redo
keep 6-redone
saysNow serials "0 PlacedItem 1 linked" || fail "Redo did not bring the linked picture back: $(serials)"
AFTER=$(items | awk '$2 == "PlacedItem" { print $5 }')
[ -n "$AFTER" ] && [ "$AFTER" != "$BEFORE" ] ||
    fail "the picture came back $AFTER wide, as before the source changed ($BEFORE)"

# ---- Edit > Paste of the same copy, and the picture cloned by Move By.
menuRow 135 160 119
# The linked picture's corner that the pasted copy (as copied, before the
# line grew) leaves free.
selectTool
clickPage 412 424
menuRow 243 273 253
waitFor "^Move By\$" || fail "no Move By panel"
placeOf "$(visibleWindow "^Move By\$")" || fail "no place of the Move By panel"
MX=$X
MY=$Y
click $((MX + 144)) $((MY + 20))
xdotool key ctrl+a
xdotool type --delay 30 "1"
click $((MX + 144)) $((MY + 50))
xdotool key ctrl+a
xdotool type --delay 30 "3"
click $((MX + 128)) $((MY + 98))
sleep 1
click $((MX + 48)) $((MY + 98))
hidden "^Move By\$" || fail "the Move By panel stayed up"
keep 7-cloned
focusLayout
xdotool key super+s
for i in $(seq 1 300); do
    [ "$(items | grep -c PlacedItem)" = 3 ] && break
    sleep 0.2
done
[ "$(items | grep -c PlacedItem)" = 3 ] || fail "no pasted copy and clone beside the picture: $(items)"
[ "$(serials | grep -c linked)" = 1 ] || fail "a copy counts as linked: $(serials)"
[ "$(serials | awk '{ print $3 }' | sort | uniq -d)" = "" ] || fail "two items have one number: $(serials)"

# ---- Arrange > Links…: Break on each row; only the picture's breaks.
menuRow 243 275 297
waitFor "^Links\$" || fail "no links panel"
placeOf "$(visibleWindow "^Links\$")" || fail "no place of the links panel"
KX=$X
KY=$Y
keep 8-links
for row in 2 3; do
    click $((KX + 110)) $((KY + 49 + 18 * (row - 1)))
    click $((KX + 222)) $((KY + 277))
    sleep 2
    if xdotool search --onlyvisible --name "^Break Link\$" >/dev/null 2>&1; then
        xdotool key Escape
        fail "Break on row $row asked to break a link"
    fi
done
saysNow links "$WORK/docs/source.syb 1" || fail "Break on a copy's row broke the link: $("$DOCSHOW" links layout.lvb)"
click $((KX + 110)) $((KY + 49))
click $((KX + 222)) $((KY + 277))
waitFor "^Break Link\$" || fail "Break on the picture's row asked nothing"
xdotool key Return
gone "^Break Link\$" || fail "the Break alert stayed"
keep 9-broken
saysNow links "" || fail "the link was not broken: $("$DOCSHOW" links layout.lvb)"
[ "$(items | grep -c PlacedItem)" = 3 ] || fail "the pictures did not stay: $(items)"

focusLayout
quitProgram
echo "PASS"
