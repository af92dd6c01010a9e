#!/bin/sh
# Arrange > Move By... in the built program, on a private X server (with a
# window manager when SCRIVLY_LIVE_WM names one): on a document with a box,
# the box picked with the arrow tool moves one unit of the document right;
# then Clone moves a copy one more unit, the panel comes back for the next
# copy and Cancel ends it. The saved document holds the box moved and its
# copy. Skipped (status 77) when no X server can be started here.
#
#   live-move-by.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "move-by-$1"; }
# Arrange > Move By...: the panel shows with the keyboard; sets PANEL, X, Y.
moveBy() {
    focusWindow "$WINDOW" "box.syb"
    menuAgain 243 8 || fail "the Arrange menu did not open"
    click 275 253
    waitFor "^Move By\$" || fail "no Move By panel"
    PANEL=$(visibleWindow "^Move By\$")
    waitFocus "^Move By\$" || fail "the Move By panel does not take the keyboard"
    placeOf "$PANEL" || fail "no place of the Move By panel"
}
# The boxes of the saved document, one "x y" a line, sorted.
boxes() { "$DOCSHOW" items box.syb | awk '$2 == "ItemBox" { print $3, $4 }' | sort -n; }
# Waits (a minute at most) until the saved document's boxes are as given.
boxesAre() {
    until=$(($(date +%s) + 60))
    while [ "$(date +%s)" -lt "$until" ]; do
        [ "$(boxes 2>/dev/null)" = "$1" ] && return 0
        sleep 0.2
    done
    return 1
}
save() {
    focusWindow "$WINDOW" "box.syb"
    xdotool key super+s
}

cp "$(dirname "$0")/fixtures/box.syb" "$WORK/docs/box.syb"
BEFORE=$(boxes)
[ "$(echo "$BEFORE" | wc -l)" = 1 ] || fail "box.syb holds the boxes \"$BEFORE\""
BX=${BEFORE% *}
BY=${BEFORE#* }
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

# One unit right, none down; Return is Move.
moveBy
keep 1-panel
xdotool key ctrl+a
xdotool type --delay 30 "1"
xdotool key Tab ctrl+a
xdotool type --delay 30 "0"
xdotool key Return
hidden "^Move By\$" || fail "the Move By panel stayed up after Move"
save
for i in $(seq 1 300); do
    [ "$(boxes)" != "$BEFORE" ] && break
    sleep 0.2
done
MOVED=$(boxes)
MX=${MOVED% *}
[ "${MOVED#* }" = "$BY" ] || fail "the box moved down: $BEFORE to $MOVED"
STEP=$(echo "$MX $BX" | awk '{ printf "%.1f", $1 - $2 }')
case "$STEP" in
    72.0 | 28.3 | 28.4 | 1.0 | 12.0) ;;
    *) fail "the box moved by $STEP points, not one unit: $BEFORE to $MOVED" ;;
esac
keep 2-moved

# Clone: a copy one more unit right; the panel comes back, Cancel ends it.
moveBy
click $((X + 129)) $((Y + 99))
# The same panel, at the same place, with the keyboard again.
waitFor "^Move By\$" || fail "the Move By panel did not come back after Clone"
waitFocus "^Move By\$" || fail "the Move By panel came back without the keyboard"
keep 3-again
placeOf "$(visibleWindow "^Move By\$")" || fail "no place of the Move By panel"
click $((X + 49)) $((Y + 99))
hidden "^Move By\$" || fail "Cancel did not close the Move By panel"
save
CLONED=$(echo "$MX $BY"; echo "$MX $BY" | awk -v s="$STEP" '{ printf "%.1f %s\n", $1 + s, $2 }')
boxesAre "$(echo "$CLONED" | sort -n)" || fail "the saved boxes are \"$(boxes)\", not the box and its copy"
keep 4-cloned

focusWindow "$WINDOW" "box.syb"
quitProgram
echo "PASS"
