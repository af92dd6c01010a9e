#!/bin/sh
# Format > Line on a picture and the tab ruler's markers, in the built
# program on a private X server (with a window manager when SCRIVLY_LIVE_WM
# names one). The ruler above the page shows the indent markers while the
# text is edited; Escape ends the editing and they go, Escape again and they
# come back. A picture pasted on the page with the text not edited takes a
# line of 4 from Format > Line > 4, a thicker one from Format > Line >
# Thicker, and Edit > Undo gives the line of 4 back.
# Skipped (status 77) when no X server can be started here.
#
#   live-line-and-ruler.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
LIVE_TOOLS="ppmmake pnmtotiff xclip pamcut ppmhist pnmtoplainpnm"

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "line-and-ruler-${SCRIVLY_LIVE_WM:-bare}-$1"; }
# The screen as screen.ppm.
screen() { xwd -root -silent | xwdtopnm 2>/dev/null >"$WORK/screen.ppm"; }
# How many pixels of the area X Y W H of the screen taken last are dark
# (each of red, green and blue below 100).
dark() {
    pamcut -left "$1" -top "$2" -width "$3" -height "$4" "$WORK/screen.ppm" 2>/dev/null | pnmtoplainpnm 2>/dev/null |
        awk 'NR > 3 { for (i = 1; i + 2 <= NF; i += 3) if ($i < 100 && $(i + 1) < 100 && $(i + 2) < 100) n++ }
             END { print n + 0 }'
}
# How many pixels of the area are neither white nor pure red: the line
# drawn over a red picture's edge.
lined() {
    pamcut -left "$1" -top "$2" -width "$3" -height "$4" "$WORK/screen.ppm" 2>/dev/null | pnmtoplainpnm 2>/dev/null |
        awk 'NR > 3 { for (i = 1; i + 2 <= NF; i += 3)
                          if (!($i == 255 && $(i + 2) == $(i + 1) && ($(i + 1) == 255 || $(i + 1) == 0))) n++ }
             END { print n + 0 }'
}
# Waits (half a minute at most) until the markers' strip of the ruler shows
# markers ($1 = shown) or none ($1 = none).
markers() {
    for i in $(seq 1 60); do
        screen
        n=$(dark $RULER)
        [ "$1" = shown ] && [ "$n" -gt 40 ] && return 0
        [ "$1" = none ] && [ "$n" -eq 0 ] && return 0
        sleep 0.5
    done
    echo "$n dark pixels in the markers' strip"
    return 1
}
# Waits (half a minute at most) until the line across the picture's top
# edge is as wide as $2 pixels ($1 = is), or wider than $2 ($1 = above).
line() {
    for i in $(seq 1 60); do
        screen
        n=$(lined $EDGE)
        [ "$1" = is ] && [ "$n" -eq "$2" ] && return 0
        [ "$1" = above ] && [ "$n" -gt "$2" ] && return 0
        sleep 0.5
    done
    echo "the line is $n pixels wide"
    return 1
}
# Opens the Format menu's Line submenu, its first row lit.
lineMenu() {
    menuAgain $((MENU_X + 183)) $((MENU_Y + 8)) || fail "the Format menu did not open"
    xdotool key Down Down Down Down Right
}

ppmmake red 240 160 | pnmtotiff >"$WORK/red.tiff" 2>/dev/null
[ -s "$WORK/red.tiff" ] || fail "no picture to paste"

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
WINDOW=$(visibleWindow "Untitled-1")
focusWindow "$WINDOW" "Untitled-1"
placeOf "$WINDOW" || fail "no place of the document window"
WX=$X
WY=$Y
menuBarPlace
# The strip of the ruler above the page where the indent markers stand.
RULER="$((WX + 30)) $((WY + 1)) 600 13"

# The new document's text is edited: the markers show.
xdotool type --delay 30 "Hello"
markers shown || { keep 1-no-markers; fail "the ruler shows no markers while the text is edited"; }
keep 1-editing
xdotool key Escape
markers none || { keep 2-markers-stay; fail "the ruler kept its markers once the editing ended"; }
keep 2-not-editing

# A picture pasted on the page, selected.
xclip -selection clipboard -t image/tiff -i "$WORK/red.tiff"
for i in $(seq 1 100); do
    xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q image/tiff && break
    sleep 0.1
done
focusWindow "$WINDOW" "Untitled-1"
xdotool key super+v
for i in $(seq 1 60); do
    screen
    [ "$(ppmhist -noheader "$WORK/screen.ppm" | awk '$1 == 255 && $2 == 0 && $3 == 0 { print $5 }')" -gt 30000 ] 2>/dev/null &&
        break
    sleep 0.5
done
# The picture's top edge, a column a quarter along it (between the corner
# and the middle knob), from 12 pixels above to 12 below.
set -- $(pamcut -left "$WX" -top "$WY" -width 640 -height 740 "$WORK/screen.ppm" | pnmtoplainpnm | awk '
    NR == 2 { w = $1 }
    NR > 3 { for (i = 1; i + 2 <= NF; i += 3) {
                 if ($i == 255 && $(i + 1) == 0 && $(i + 2) == 0) {
                     x = p % w; y = int(p / w)
                     if (!found || x < x0) x0 = x
                     if (!found || x > x1) x1 = x
                     if (!found || y < y0) y0 = y
                     found = 1
                 }
                 p++ } }
    END { if (found) print x0, x1, y0 }')
[ $# -eq 3 ] || fail "the pasted picture does not show"
EDGE="$((WX + $1 + ($2 - $1) / 4)) $((WY + $3 - 12)) 1 25"
line is 0 || { keep 3-lined-already; fail "the pasted picture has a line already"; }
keep 3-pasted

# Format > Line > 4: the sixth row.
lineMenu
keep 4-line-menu
xdotool key Down Down Down Down Down Return
line above 2 || { keep 5-no-line; fail "Format > Line > 4 drew no line"; }
FOUR=$n
keep 5-four

# Format > Line > Thicker: the third row.
lineMenu
xdotool key Down Down Return
line above "$FOUR" || { keep 6-not-thicker; fail "Format > Line > Thicker left the line as it was"; }
keep 6-thicker

# Edit > Undo: the first row of the Edit menu.
menuAgain $((MENU_X + 135)) $((MENU_Y + 8)) || fail "the Edit menu did not open"
xdotool key Down Return
line is "$FOUR" || { keep 7-not-undone; fail "Edit > Undo did not give the line of 4 back"; }
keep 7-undone

# Editing again: the markers come back.
focusWindow "$WINDOW" "Untitled-1"
xdotool key Escape
markers shown || { keep 8-no-markers; fail "the ruler shows no markers once the editing began again"; }
keep 8-editing-again

stop "$APP_PID"
APP_PID=
echo "PASS"
