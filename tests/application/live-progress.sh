#!/bin/sh
# A long web page opened from the command line of the built program on a
# private X server: while it is read, the window is on the screen, its page
# field tells how far the reading is (it changes as the reading goes on)
# and the first page shows the text read so far. With a window manager its
# close box (Alt-F4) then stops the reading: the user is asked once, OK
# closes the window, no "Import Problem" follows and the program goes on
# (a page handed to it by a second launch opens).
# Without one the page is read to its end. SCRIVLY_KEEP_SHOTS keeps the
# screens. Skipped (status 77) when no X server can be started here.
#
#   live-progress.sh <program>
set -u
PROGRAM=$1
LIVE_TOOLS="pamcut pamsumm ppmtopgm pamarith"

. "$(dirname "$0")/live-session.sh"

# About three megabytes of paragraphs: long enough to be seen being read.
{
    printf '<!DOCTYPE html><html><body>\n'
    i=0
    while [ $i -lt 120 ]; do
        printf '<p>Paragraph %d of a long page: the quick brown fox jumps over the lazy dog, and the merge letter flows through its frames from page to page while the reader goes on.</p>\n' $i
        i=$((i + 1))
    done
} > chunk.html
: > long.html
i=0
while [ $i -lt 150 ]; do cat chunk.html >> long.html; i=$((i + 1)); done
printf '</body></html>\n' >> long.html

"$PROGRAM" long.html >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "^Loading" || fail "no window while the page is read"
WINDOW=$(visibleWindow "^Loading")

# The bottom line's page field, where the reading shows how far it is.
statusOf() {
    cutFromRoot "$WINDOW" "$WORK/window.ppm" || return 1
    pamcut -left 285 -top $((HEIGHT - 22)) -width 60 -height 20 "$WORK/window.ppm" > "$2"
    cp "$WORK/window.ppm" "$1"
}
statusOf "$WORK/first.ppm" "$WORK/first-status.ppm" || fail "no look at the window being read"
changed=
for i in $(seq 1 600); do
    xdotool search --onlyvisible --name "^Loading" >/dev/null 2>&1 || break
    statusOf "$WORK/now.ppm" "$WORK/now-status.ppm" || break
    if [ "$(pamarith -difference "$WORK/first-status.ppm" "$WORK/now-status.ppm" | ppmtopgm | pamsumm -max -brief)" -gt 64 ]; then
        changed=yes
        break
    fi
    sleep 0.1
done
[ -n "$changed" ] || fail "the page field did not change while the page was read"
keepImage "$WORK/now.ppm" progress-1-reading.ppm
# The first page shows text (dark pixels) while the title still says Loading.
[ "$(pamcut -left 90 -top 100 -width 400 -height 200 "$WORK/now.ppm" | ppmtopgm | pamsumm -min -brief)" -lt 100 ] ||
    fail "the first page was blank while the page was read"
xdotool search --onlyvisible --name "^Loading" >/dev/null 2>&1 || fail "the reading ended before it was looked at"

if [ -z "${SCRIVLY_LIVE_WM:-}" ]; then
    waitFor "^Untitled-1" || fail "the page was not read to its end"
    echo "PASS"
    exit 0
fi

# The close box while reading: one question, and OK stops.
focusWindow "$WINDOW" "^Loading"
xdotool key alt+F4
waitFor "^Close$" || fail "the close box asked nothing while the page was read"
keepShot progress-2-close
focusWindow "$(visibleWindow "^Close$")" "^Close$"
xdotool key Return
hidden "^Loading" || fail "the window stayed after the reading was stopped"
# The program goes on and told nothing more: a page handed over by a second
# launch opens at once (it would wait behind an alert).
printf '<p>Short page</p>\n' > short.html
"$PROGRAM" short.html >"$WORK/second.log" 2>&1 || fail "the second launch failed: $(cat "$WORK/second.log")"
waitFor "^Untitled-" || fail "no page opened after the reading was stopped"
xdotool search --name "Import Problem" >/dev/null 2>&1 && fail "a stopped reading was told as an import problem"
keepShot progress-3-stopped
echo "PASS"
