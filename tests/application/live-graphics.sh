#!/bin/sh
# The inspector's Graphics pane in the built program, on a private X server
# (with a window manager when SCRIVLY_LIVE_WM names one): on a document with
# a filled box, the box picked with the arrow tool takes a line width of 4
# from the pane's pull-down and loses its fill from the pane's switch; the
# page shows each change, and Super-Z twice gives back the page as it was.
# Skipped (status 77) when no X server can be started here.
#
#   live-graphics.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
LIVE_TOOLS="pnmcut cmp"

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "graphics-$1"; }
# The part of the page around the box, as a picture file named $1.
page() {
    xwd -root -silent | xwdtopnm 2>/dev/null |
        pnmcut -left $((DX + 150)) -top $((DY + 300)) -width 260 -height 170 >"$WORK/$1.ppm" ||
        fail "no picture of the page"
}
# Waits (half a minute at most) until the page looks (or, with "not", no
# longer looks) like the picture named $2.
pageIs() {
    for i in $(seq 1 60); do
        page now
        if cmp -s "$WORK/now.ppm" "$WORK/$2.ppm"; then
            [ "$1" = same ] && return 0
        else
            [ "$1" = not ] && return 0
        fi
        sleep 0.5
    done
    return 1
}

cp "$(dirname "$0")/fixtures/box.syb" "$WORK/docs/box.syb"
"$PROGRAM" "$WORK/docs/box.syb" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "box.syb" || fail "the document with the box did not open"
WINDOW=$(visibleWindow "box.syb")
focusWindow "$WINDOW" "box.syb"
placeOf "$WINDOW" || fail "no place of the document window"
DX=$X
DY=$Y

# The arrow tool of the palette picks the box.
waitFor "^Tools\$" || fail "no tool palette"
placeOf "$(visibleWindow "^Tools\$")" || fail "no place of the tool palette"
click $((X + 20)) $((Y + 17))
click $((DX + 278)) $((DY + 388))

# The inspector, its pane pop-up on Graphics.
if ! visibleWindow "^Inspector\$" >/dev/null || [ -z "$(visibleWindow "^Inspector\$")" ]; then
    xdotool key super+shift+i
fi
waitFor "^Inspector\$" || fail "the inspector did not come up"
placeOf "$(visibleWindow "^Inspector\$")" || fail "no place of the inspector"
IX=$X
IY=$Y
openMenu $((IX + 135)) $((IY + 19)) || fail "the pane pop-up did not open"
click $((IX + 52)) $((IY + 41))
keep 1-picked
page before

# Width 4 from the pull-down: the line thickens.
openMenu $((IX + 137)) $((IY + 196)) || fail "the width pull-down did not open"
click $((IX + 134)) $((IY + 307))
pageIs not before || fail "width 4 did not change the page"
keep 2-width
page width
# The fill switched off: the box is hollow.
click $((IX + 23)) $((IY + 110))
pageIs not width || fail "switching the fill off did not change the page"
keep 3-hollow

# Undo twice, from the document window: the page is as it was.
focusWindow "$WINDOW" "box.syb"
xdotool key super+z
pageIs same width || fail "the first undo did not give the fill back"
xdotool key super+z
pageIs same before || fail "the second undo did not give the width back"
keep 4-undone

stop "$APP_PID"
wait "$APP_PID" 2>/dev/null
APP_PID=
echo "PASS"
