#!/bin/sh
# A web page of lists nested far deeper than a page can show, opened from
# the command line of the built program on a private X server: the user is
# told that the nesting was not kept, the page opens untitled with every
# item, the deep ones at the deepest indent, and a reversed list counts
# down. SCRIVLY_KEEP_SHOTS keeps the screens. Skipped (status 77) when no X
# server can be started here.
#
#   live-deep-lists.sh <program> <docshow>
set -u
PROGRAM=$1
DOCSHOW=$2

. "$(dirname "$0")/live-session.sh"

cd "$WORK/docs"
{
    printf '%s' '<html><body><ol reversed><li>three<li>two<li>one</ol>'
    i=0
    while [ $i -lt 2000 ]; do
        printf '<ul><li>level%d\n' $i
        i=$((i + 1))
    done
    printf '%s' '</body></html>'
} > deep.html

"$PROGRAM" deep.html >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "^Import$" || fail "no alert about the nesting left out"
keepShot deep-lists-alert
focusWindow "$(visibleWindow "^Import$")" "^Import$"
xdotool key Return
hidden "^Import$" || fail "the alert did not go"
waitFor "Untitled-1" || fail "the page did not open as an untitled document"
keepShot deep-lists-open

focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
xdotool key super+shift+s
waitFor "^Save$" || fail "no save panel"
PANEL=$(xdotool search --sync --name "^Save$" | head -n1)
xdotool windowactivate --sync "$PANEL" 2>/dev/null || xdotool windowfocus --sync "$PANEL" ||
    fail "the save panel cannot be focused"
xdotool type --delay 30 "deep"
xdotool key Return
waitFor "deep.syb" || fail "the page was not saved in the program's form"
for i in $(seq 1 300); do
    "$DOCSHOW" text deep.syb 2>/dev/null | grep -q "level1999" && break
    sleep 0.2
done
"$DOCSHOW" text deep.syb >text.txt 2>&1
[ "$(head -n 3 text.txt | tr '\n' '|')" = "3. three|2. two|1. one|" ] ||
    fail "the reversed list reads \"$(head -n 3 text.txt)\""
[ "$(grep -c '^• level' text.txt)" = 2000 ] || fail "not every item arrived: \"$(tail -n 3 text.txt)\""
echo "PASS"
