#!/bin/sh
# A user makes a header in the built program, on a private X server (with a
# window manager when SCRIVLY_LIVE_WM names one): text typed into a new
# document, Format > Insert > Header, a click in the header band of the page
# and "Minutes page " typed there with Format > Insert > Page Number, then
# empty lines until the text runs over three pages. The saved document holds
# the header's text; printed into a file, each page carries the header with
# its own number; opened again, the window shows the first page as it is
# drawn, header and all. Then where the keys land in a second document: a
# drag in the master layer (chosen in the window's layer pop-up) where no
# master text lies, and a click on the master's main column (which holds no
# text: an alert says so), take no keys; a drag with the text tool beside
# the text puts the caret in the main text, and the keys go there.
# Skipped (status 77) when no X server can be started here.
#
#   live-headers.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "headers-$1"; }
# A press at one point of the page, dragged to another.
dragPage() {
    xdotool mousemove $((PX + $1)) $((PY + $2)) mousedown 1
    xdotool mousemove $((PX + ($1 + $3) / 2)) $((PY + ($2 + $4) / 2))
    xdotool mousemove $((PX + $3)) $((PY + $4)) mouseup 1
    sleep 0.7
}
# The layer pop-up at the bottom of the window $1: Master Page chosen while
# Pages is ($2 master), or Pages while Master Page is ($2 pages), with the
# keys in its list (which opens where the desktop puts it).
chooseLayer() {
    areaOf "$(visibleWindow "$1")" || fail "no place of the window $1"
    openMenu $((X + 388)) $((Y + HEIGHT - 9)) || fail "the layer pop-up did not open"
    if [ "$2" = master ]; then xdotool key Down; else xdotool key Up; fi
    xdotool key Return
    sleep 0.7
}

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
DOCNAME="Untitled-1"
focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
pageOf "Untitled-1"
xdotool type --delay 20 "The association's meeting begins at noon."

# Format > Insert > Header (the sixth row), then a click in the header band
# (36 to 70 points from the page's top) and the header's text.
insertRow 5
clickPage 300 50
xdotool type --delay 20 "Minutes page "
insertRow 2
keep 1-header
# Back after the body's text, and empty lines until three pages.
clickPage 400 78
i=0
while [ "$i" -lt 110 ]; do
    xdotool key Return
    i=$((i + 1))
done
keep 2-three-pages

saveAs headers
docshowSays pages headers.syb "3 3" || fail "headers.syb has \"$("$DOCSHOW" pages headers.syb 2>&1)\" pages, not 3"
"$DOCSHOW" text headers.syb | grep -qx "Minutes page" || fail "headers.syb holds no header text: $("$DOCSHOW" text headers.syb)"

# Printed into a file: every page with its header and its own number.
OUT="$WORK/docs/headers.ps"
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
xdotool key super+p
waitFor "^Print$" || fail "Super-P did not show the print panel"
PANEL=$(visibleWindow "^Print$")
focusWindow "$PANEL" "^Print$"
placeOf "$PANEL" || fail "no place of the print panel"
click $((X + 220)) $((Y + 49))
xdotool key ctrl+a
xdotool type --delay 20 "$OUT"
click $((X + 307)) $((Y + 282))
for i in $(seq 1 300); do
    [ -s "$OUT" ] && grep -q '%%EOF' "$OUT" && break
    sleep 0.1
done
grep -q '%%EOF' "$OUT" || fail "Print wrote no file"
hidden "^Print$" || fail "the print panel stayed"
for n in 1 2 3; do
    sed -n "/^%%Page: $n /,/^%%PageTrailer/p" "$OUT" > "$WORK/page.ps"
    grep -q '^(Minutes page ) ' "$WORK/page.ps" || fail "printed page $n has no header"
    grep -q "^($n) " "$WORK/page.ps" || fail "printed page $n does not carry its number"
done

# A second document, where the first was: where keys go after presses in
# either layer.
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
xdotool key super+w
gone "headers.syb" || fail "headers.syb did not close"
menuBarPlace
menuAgain $((MENU_X + 78)) $((MENU_Y + 8)) || fail "the Document menu did not open"
click $((MENU_X + 100)) $((MENU_Y + 30))
waitFor "Untitled-2" || fail "no second document"
DOCNAME="Untitled-2"
focusWindow "$(visibleWindow "Untitled-2")" "Untitled-2"
pageOf "Untitled-2"
xdotool type --delay 20 "The association's meeting begins at noon."
chooseLayer "Untitled-2" master
keep 3-master-layer
# A drag in the header band of a page without a header: no text of the
# master layer lies there.
dragPage 200 40 260 60
xdotool type --delay 20 "Frame one here."
keep 4-master-drag
# A click on the master's main column: it holds no text; the alert says so.
clickPage 300 300
waitFor "^Master Page$" || fail "a click on the master's main column showed no alert"
keep 5-master-alert
focusWindow "$(visibleWindow "^Master Page$")" "^Master Page$"
xdotool key Return
hidden "^Master Page$" || fail "the alert stayed"
focusWindow "$(visibleWindow "Untitled-2")" "Untitled-2"
xdotool type --delay 20 "Clicked."
chooseLayer "Untitled-2" pages
# The text tool, a drag in the page's left margin beside the first line:
# the caret goes into the main text, and the keys after it.
placeOf "$(visibleWindow "^Tools$")" || fail "no tools palette"
click $((X + 19)) $((Y + 53))
focusWindow "$(visibleWindow "Untitled-2")" "Untitled-2"
dragPage 30 78 40 78
keep 6-text-tool-drag
xdotool type --delay 20 "Typed"
keep 7-typed
saveAs keys
text=$("$DOCSHOW" text keys.syb) || fail "keys.syb cannot be read"
case "$text" in
*Frame* | *one* | *Clicked*) fail "keys typed with no caret shown went into the text: \"$text\"" ;;
esac
case "$text" in
*Typed*) ;;
*) fail "the keys after the text-tool drag are not in the text: \"$text\"" ;;
esac

# Opened again: the window shows the first page as it is drawn, with its
# header.
focusWindow "$(visibleWindow "keys.syb")" "keys.syb"
quitProgram
"$PROGRAM" headers.syb >"$WORK/app2.log" 2>&1 &
APP_PID=$!
waitFor "headers.syb" || fail "headers.syb did not open"
focusWindow "$(visibleWindow "headers.syb")" "headers.syb"
xdotool key Escape
keep 8-reopened
showsDocument headers.syb headers.syb headers-reopened || fail "the reopened window does not show the page with its header"
focusWindow "$(visibleWindow "headers.syb")" "headers.syb"
quitProgram
echo "PASS"
