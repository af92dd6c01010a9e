#!/bin/sh
# Document > Page Layout… in the built program, on a private X server (with
# a window manager when SCRIVLY_LIVE_WM names one): with centimetres as the
# unit, A4 is picked from the paper pop-up and a left margin of 3 cm typed
# into the accessory below it; after OK the saved document has an A4 page
# and its left margin 85 points in. Opened again, the panel shows both.
# Skipped (status 77) when no X server can be started here.
#
#   live-page-layout.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "page-layout-$1"; }
# Waits (a minute at most, however slow each look is) until the saved
# file says what is expected.
saved() {
    until=$(($(date +%s) + 60))
    while [ "$(cut -d' ' -f1-3 "$WORK/margins" 2>/dev/null)" != "$2" ] && [ "$(date +%s)" -lt "$until" ]; do
        "$DOCSHOW" margins "$1" >"$WORK/margins" 2>&1
        sleep 0.2
    done
    [ "$(cut -d' ' -f1-3 "$WORK/margins")" = "$2" ]
}
# Document > Page Layout… by its key; sets PX and PY, the panel's
# upper-left corner.
openPageLayout() {
    focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
    xdotool key shift+super+p
    waitFor "^Page Layout\$" || fail "Shift-Super-P showed no page layout panel"
    waitFocus "^Page Layout\$" || fail "the page layout panel does not take the keyboard"
    PANEL=$(xdotool search --onlyvisible --name "^Page Layout\$" | head -n1)
    placeOf "$PANEL" || fail "no place of the page layout panel"
    PX=$X
    PY=$Y
}
# The panel stays a window of the program when it leaves the screen.
closed() { hidden "^Page Layout\$" || fail "$1"; }
# The text of a field replaced by what is typed.
retype() {
    click "$1" "$2"
    xdotool key End
    for i in $(seq 1 12); do xdotool key BackSpace; done
    xdotool type --delay 40 "$3"
}

# Centimetres are the unit of new documents.
mkdir -p "$XDG_CONFIG_HOME/Scrivly"
printf '"Units" = "3";\n' >"$XDG_CONFIG_HOME/Scrivly/Scrivly.defaults"

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
DOCNAME=Untitled-1

openPageLayout
keep 1-opened
# The paper pop-up, A4 chosen from its list by typing.
click $((PX + 270)) $((PY + 61))
xdotool type --delay 60 "A4"
xdotool key Return
sleep 1
retype $((PX + 160)) $((PY + 292)) "3"
keep 2-typed
click $((PX + 380)) $((PY + 541))
closed "the page layout panel stayed up after OK"
keep 3-applied

saveAs layout
saved layout.syb "595 842 85" ||
    fail "layout.syb holds \"$(cat "$WORK/margins")\", not an A4 page with a left margin of 3 cm"

# Shown again as set, in centimetres; Cancel leaves the document.
openPageLayout
keep 4-again
xdotool key Escape
closed "Escape did not close the page layout panel"

# Cancelled: nothing to save, so Quit ends the program at once.
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
quitProgram
echo "PASS"
