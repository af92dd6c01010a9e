#!/bin/sh
# Arrange > Group and Ungroup, and guides pulled out of the rulers, in the
# built program on a private X server (with a window manager when
# SCRIVLY_LIVE_WM names one). Two pictures pasted on the page of a new
# document, picked with a click and a Shift-click, become one group by
# Arrange > Group (one group's knobs, around both) and by Super-Shift-G;
# Super-Z and Arrange > Ungroup give the two pictures back; the saved
# document says so each time. A drag from the ruler above the page leaves
# a horizontal guide where it is let go, whether or not the text is being
# edited, and one from the ruler at the side a vertical guide, which Super-Z
# takes away again.
# Skipped (status 77) when no X server can be started here.
#
#   live-arrange.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2
LIVE_TOOLS="ppmmake pnmtotiff xclip pamcut ppmhist pnmtoplainpnm"

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "arrange-${SCRIVLY_LIVE_WM:-bare}-$1"; }
# The screen as screen.ppm.
screen() { xwd -root -silent | xwdtopnm 2>/dev/null >"$WORK/screen.ppm"; }
# The pixels of colour R G B ($5 $6 $7) in the area X Y W H of the screen
# taken last.
pixels() {
    pamcut -left "$1" -top "$2" -width "$3" -height "$4" "$WORK/screen.ppm" 2>/dev/null | ppmhist -noheader 2>/dev/null |
        awk -v r="$5" -v g="$6" -v b="$7" '$1 == r && $2 == g && $3 == b { n = $5 } END { print n + 0 }'
}
# Where the page view shows colour R G B on the screen taken last: X0 Y0 X1
# Y1 (screen coordinates); false when nowhere.
extent() {
    set -- $(pamcut -left "$PX" -top "$PY" -width "$PW" -height "$PH" "$WORK/screen.ppm" 2>/dev/null |
        pnmtoplainpnm 2>/dev/null | awk -v r="$1" -v g="$2" -v b="$3" '
        { for (i = 1; i <= NF; i++) {
              if (h < 4) { head[h++] = $i; continue }
              c[k++] = $i
              if (k < 3) continue
              k = 0
              if (c[0] == r && c[1] == g && c[2] == b) {
                  x = p % head[1]; y = int(p / head[1])
                  if (!found || x < x0) x0 = x
                  if (!found || x > x1) x1 = x
                  if (!found || y < y0) y0 = y
                  if (!found || y > y1) y1 = y
                  found = 1
              }
              p++
          } }
        END { if (found) print x0, y0, x1, y1 }')
    [ $# -eq 4 ] || return 1
    X0=$((PX + $1)); Y0=$((PY + $2)); X1=$((PX + $3)); Y1=$((PY + $4))
}
# Waits (half a minute at most) until the page view shows at least $1
# pixels of colour R G B ($2 $3 $4).
shows() {
    for i in $(seq 1 60); do
        screen
        [ "$(pixels "$PX" "$PY" "$PW" "$PH" "$2" "$3" "$4")" -ge "$1" ] && return 0
        sleep 0.5
    done
    return 1
}
# The black of the selection knobs just around the blue picture, and
# around the red one's corners, on the screen taken last.
innerKnobs() { pixels $((BX0 - 4)) $((BY0 - 4)) $((BX1 - BX0 + 9)) $((BY1 - BY0 + 9)) 0 0 0; }
outerKnobs() { pixels $((RX0 - 4)) $((RY0 - 4)) 9 9 0 0 0; }
# Waits (half a minute at most) until the knobs show one selected group
# around both pictures ("group") or both pictures selected ("two").
knobs() {
    for i in $(seq 1 60); do
        screen
        inner=$(innerKnobs)
        outer=$(outerKnobs)
        if [ "$outer" -gt 0 ]; then
            [ "$1" = group ] && [ "$inner" -eq 0 ] && return 0
            [ "$1" = two ] && [ "$inner" -gt 0 ] && return 0
        fi
        sleep 0.5
    done
    return 1
}
# Saved (with the key), the document holds $1 groups and $2 loose
# pictures, once the file says so (a minute at most).
holds() {
    focusWindow "$(visibleWindow "arranged.syb")" "arranged.syb"
    xdotool key super+s
    until=$(($(date +%s) + 60))
    while [ "$(date +%s)" -lt "$until" ]; do
        items=$("$DOCSHOW" items "$WORK/docs/arranged.syb" 2>/dev/null)
        [ "$(echo "$items" | grep -c ' ItemGroup ')" = "$1" ] &&
            [ "$(echo "$items" | grep -c ' PlacedItem ')" = "$2" ] && return 0
        sleep 0.2
    done
    echo "$items"
    return 1
}
# Puts picture file $1 on the clipboard as TIFF and pastes it into the
# window titled like $2.
pastePicture() {
    xclip -selection clipboard -t image/tiff -i "$1"
    for i in $(seq 1 100); do
        xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q image/tiff && break
        sleep 0.1
    done
    focusWindow "$WINDOW" "$2"
    xdotool key super+v
}
# Pressed at ($1, $2), dragged through the half-way point to ($3, $4), let
# go there.
drag() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.3
    xdotool mousemove "$1" $((($2 + $4) / 2))
    sleep 0.3
    xdotool mousemove $((($1 + $3) / 2)) $((($2 + $4) / 2))
    sleep 0.3
    xdotool mousemove "$3" "$4"
    sleep 0.3
    xdotool mouseup 1
}
# Waits (half a minute at most) until a guide shows across the page view:
# more than 300 pixels of the guides' colour in the rows ($1 = h) or
# columns ($1 = v) within 2 pixels of $2 ("none": until there is none, but
# for the few pixels where guides across it meet it).
guide() {
    for i in $(seq 1 60); do
        screen
        if [ "$1" = h ]; then
            n=$(pixels "$PX" $(($2 - 2)) "$PW" 5 79 255 106)
        else
            n=$(pixels $(($2 - 2)) "$PY" 5 "$PH" 79 255 106)
        fi
        if [ "${3:-}" = none ]; then
            [ "$n" -lt 50 ] && return 0
        else
            [ "$n" -gt 300 ] && return 0
        fi
        sleep 0.5
    done
    return 1
}

ppmmake red 240 160 | pnmtotiff >"$WORK/red.tiff" 2>/dev/null
ppmmake blue 80 60 | pnmtotiff >"$WORK/blue.tiff" 2>/dev/null
[ -s "$WORK/red.tiff" ] && [ -s "$WORK/blue.tiff" ] || fail "no pictures to paste"

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
WINDOW=$(visibleWindow "Untitled-1")
focusWindow "$WINDOW" "Untitled-1"
placeOf "$WINDOW" || fail "no place of the document window"
DX=$X
DY=$Y
# The page view: right of the scroller and the side ruler, below the tab
# ruler, above the controls along the bottom.
PX=$((DX + 30))
PY=$((DY + 30))
PW=600
PH=700
menuBarPlace

# Text editing off: the pictures land on the page, not in the text. A big
# red one, then a small blue one over its middle.
xdotool key Escape
pastePicture "$WORK/red.tiff" "Untitled-1"
shows 30000 255 0 0 || fail "the red picture did not show"
pastePicture "$WORK/blue.tiff" "Untitled-1"
shows 4000 0 0 255 || fail "the blue picture did not show"
screen
extent 255 0 0 || fail "no red on the page"
RX0=$X0; RY0=$Y0; RX1=$X1; RY1=$Y1
extent 0 0 255 || fail "no blue on the page"
BX0=$X0; BY0=$Y0; BX1=$X1; BY1=$Y1
[ "$BX0" -gt $((RX0 + 20)) ] && [ "$BY0" -gt $((RY0 + 20)) ] || fail "the blue picture is not inside the red one"

# Picked: the blue one, then the red one by a corner with Shift.
click $(((BX0 + BX1) / 2)) $(((BY0 + BY1) / 2))
xdotool keydown shift
click $((RX0 + 10)) $((RY0 + 10))
xdotool keyup shift
knobs two || fail "the two pictures are not both selected"
keep 1-picked

# Arrange > Group: one group's knobs, around the red picture's corners.
openMenu $((MENU_X + 243)) $((MENU_Y + 8)) || fail "the Arrange menu did not open"
keep 2-menu
click $((MENU_X + 261)) $((MENU_Y + 119))
knobs group || fail "Arrange > Group did not make one group"
keep 3-grouped
saveWithKey "Untitled-1" arranged
holds 1 0 || fail "the saved document does not hold one group"

# Undo: the two pictures again, both selected.
xdotool key super+z
knobs two || fail "Undo did not give back the two pictures"
holds 0 2 || fail "the saved document does not hold two pictures after Undo"
keep 4-undone

# Super-Shift-G groups them again.
xdotool key super+shift+g
knobs group || fail "Super-Shift-G did not make one group"
holds 1 0 || fail "the saved document does not hold one group after Super-Shift-G"
keep 5-key

# Arrange > Ungroup.
openMenu $((MENU_X + 243)) $((MENU_Y + 8)) || fail "the Arrange menu did not open"
click $((MENU_X + 268)) $((MENU_Y + 141))
knobs two || fail "Arrange > Ungroup did not give back the two pictures"
holds 0 2 || fail "the saved document does not hold two pictures after Ungroup"
keep 6-ungrouped

# A guide from the ruler above, pressed in its lower strip while no text
# is edited, let go over the page.
focusWindow "$(visibleWindow "arranged.syb")" "arranged.syb"
drag $((DX + 278)) $((DY + 22)) $((DX + 278)) $((DY + 190))
guide h $((DY + 190)) || fail "no horizontal guide where the drag from the top ruler ended"
keep 7-top

# While the text is edited, pressed higher up, off the markers.
xdotool key Escape
drag $((DX + 328)) $((DY + 7)) $((DX + 328)) $((DY + 640))
guide h $((DY + 640)) || fail "no horizontal guide from the top ruler while the text was edited"
keep 8-top-editing

# And a vertical one from the ruler at the side, which Undo takes away.
drag $((DX + 21)) $((DY + 400)) $((DX + 480)) $((DY + 400))
guide v $((DX + 480)) || fail "no vertical guide where the drag from the side ruler ended"
keep 9-side
xdotool key super+z
guide v $((DX + 480)) none || fail "Undo left the vertical guide"
guide h $((DY + 640)) || fail "Undo of the vertical guide took the horizontal one"
keep 10-undone

stop "$APP_PID"
APP_PID=
echo "PASS"
