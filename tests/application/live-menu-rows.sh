#!/bin/sh
# Menu rows chosen with the keyboard in the open menus of the built program,
# on a private X server (with a window manager when SCRIVLY_LIVE_WM names
# one): Format > Font > Underline underlines the selected word and the row
# then reads otherwise (Remove Underline); Format > Color > Cyan colours the
# selected word; View > Rulers hides the rulers and the row then reads
# otherwise (Show Rulers). Skipped (status 77) when no X server can be
# started here.
#
#   live-menu-rows.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
LIVE_TOOLS="pamcut ppmhist"

. "$(dirname "$0")/live-session.sh"

# A part of the screen (left, top, width, height) into the named file.
grab() {
    xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -left "$1" -top "$2" -width "$3" -height "$4" > "$WORK/$5"
}
# Waits until that part of the screen stays the same three looks running.
settled() {
    same=0
    previous=
    for i in $(seq 1 300); do
        grab "$1" "$2" "$3" "$4" "$5" || return 1
        now=$(md5sum < "$WORK/$5")
        if [ "$now" = "$previous" ]; then same=$((same + 1)); else same=0; fi
        [ "$same" -ge 3 ] && return 0
        previous=$now
        sleep 0.1
    done
    return 1
}
# Waits until that part of the screen is no longer the picture in file $5
# (and leaves the new one in $6).
changed() {
    for i in $(seq 1 300); do
        grab "$1" "$2" "$3" "$4" "$6" || return 1
        cmp -s "$WORK/$5" "$WORK/$6" || return 0
        sleep 0.1
    done
    return 1
}
# Waits until the part of the screen (left, top, width, height) shows red
# letters, as cyan ones look under the selection's inverting highlight
# (left in the file named $5).
reddens() {
    for i in $(seq 1 100); do
        grab "$1" "$2" "$3" "$4" "$5" || return 1
        n=$(ppmhist -noheader "$WORK/$5" 2>/dev/null | awk '$1 > 40 && $2 < 10 && $3 < 10 { n += $5 } END { print n + 0 }')
        [ "$n" -ge 30 ] && return 0
        sleep 0.1
    done
    return 1
}
keep() { keepShot "menu-rows-$1"; }
# The Font submenu of the Format menu, open, its first row lit.
openFontMenu() {
    menuAgain $((MENU_X + 183)) $((MENU_Y + 8)) || fail "the Format menu did not open"
    xdotool key Down Right
}
closeMenus() {
    xdotool key Escape Escape
    sleep 0.3
}

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
DOCNAME="Untitled-1"
waitFor "Untitled-1" || fail "no untitled document window"
WINDOW=$(visibleWindow "Untitled-1")
focusWindow "$WINDOW" "Untitled-1"
menuBarPlace
xdotool type --delay 30 "Hello world"
# "world" selected: no caret blinks while a word is selected.
xdotool key shift+Left shift+Left shift+Left shift+Left shift+Left
placeOf "$WINDOW" || fail "no place of the document window"
WX=$X
WY=$Y
# The first letters of "world" on the first line, an inch down the page,
# with the room under them where an underline goes.
WORD="$((WX + 132)) $((WY + 96)) 16 20"
settled $WORD plain.ppm || fail "the selected word never settled"

# The Underline row, five rows below the Font Panel row that is lit.
openFontMenu
UNDERLINE_ROW="$((MENU_X + 280)) $((MENU_Y + 131)) 200 20"
settled $UNDERLINE_ROW underline-row.ppm || fail "the Font menu never settled"
keep 1-font-menu
xdotool key Down Down Down Down Down Return
changed $WORD plain.ppm underlined.ppm || { keep 2-not-underlined; fail "Format > Font > Underline left the word as it was"; }
keep 2-underlined

# Chosen again, the row reads otherwise.
openFontMenu
changed $UNDERLINE_ROW underline-row.ppm remove-row.ppm || { keep 3-same-title; fail "the Underline row kept its title"; }
keep 3-remove-underline
closeMenus
focusWindow "$WINDOW" "Untitled-1"

# Format > Color > Cyan, the fourth row below Black: the word turns cyan.
menuAgain $((MENU_X + 183)) $((MENU_Y + 8)) || fail "the Format menu did not open"
xdotool key Down Down Down Down Down Right
xdotool key Down Down Down Down Return
changed $WORD underlined.ppm cyan.ppm || { keep 3a-not-coloured; fail "Format > Color > Cyan left the word as it was"; }
reddens $WORD cyan.ppm || { keep 3a-not-cyan; fail "Format > Color > Cyan did not make the word cyan"; }
keep 3a-cyan
focusWindow "$WINDOW" "Untitled-1"

# View > Rulers: the fourth row, the rulers along the window's top go.
RULER="$((WX + 200)) $((WY + 20)) 200 14"
settled $RULER ruler.ppm || fail "the ruler never settled"
menuAgain $((MENU_X + 295)) $((MENU_Y + 8)) || fail "the View menu did not open"
RULERS_ROW="$((MENU_X + 280)) $((MENU_Y + 87)) 200 20"
settled $RULERS_ROW rulers-row.ppm || fail "the View menu never settled"
keep 4-view-menu
xdotool key Down Down Down Down Return
changed $RULER ruler.ppm no-ruler.ppm || { keep 5-rulers-kept; fail "View > Rulers left the rulers"; }
keep 5-no-rulers
menuAgain $((MENU_X + 295)) $((MENU_Y + 8)) || fail "the View menu did not open"
changed $RULERS_ROW rulers-row.ppm show-row.ppm || { keep 6-same-title; fail "the Rulers row kept its title"; }
keep 6-show-rulers
closeMenus

saveAs underlined
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
quitProgram
echo "PASS"
