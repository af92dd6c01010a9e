# Sourced by the live-*.sh tests: the tools checked (LIVE_TOOLS adds some), a
# private X server (the test is skipped with status 77 when none starts), a
# work folder with private session, config and home folders removed at exit,
# and the helpers fail, waitFor, gone, click, openMenu, menuAgain, saveAs and
# quitProgram. Sets WORK and DISPLAY; the
# test sets APP_PID (and SOURCE_PID) to have them stopped at exit. With
# SCRIVLY_LIVE_WM=openbox the session runs that window manager (skipped with
# 77 when it is not installed); with SCRIVLY_LIVE_COMPOSITOR=xcompmgr also a
# compositing manager, as most desktops have (skipped likewise). Either may
# be a command line ("picom --backend glx"); xfwm4 runs in a session bus of
# its own, as it needs one. SCRIVLY_LIVE_DEPTH sets the screen's depth (24
# unless set: 16 is a common older one); SCRIVLY_LIVE_NESTED=Xephyr runs the
# session on that server nested in the private one, as in a desktop's
# window. SCRIVLY_LIVE_SCREEN sets the screen's size (1280x900 unless set).
# The tools every live test needs, and those the test names in LIVE_TOOLS.
for tool in Xvfb xdotool xwd xwininfo xwdtopnm ${SCRIVLY_LIVE_NESTED:-} ${LIVE_TOOLS:-}; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
# xdotool's --sync waits have no bound: a window that never maps or never
# takes the focus would hold the test until its time runs out, unexplained.
xdotool() { timeout 90 xdotool "$@"; }
WORK=$(mktemp -d /tmp/scrivly-live.XXXXXX)
mkdir -p "$WORK/run" "$WORK/config" "$WORK/home" "$WORK/docs"
chmod 700 "$WORK/run"
XVFB_PID=
APP_PID=
SOURCE_PID=
WM_PID=
COMPOSITOR_PID=
NESTED_PID=
# Whether process $1 is one this test started and it has not ended: the
# number of one that ended may already belong to another test's X server
# or program (process numbers wrap within a test run).
running() {
    [ -n "$1" ] && [ -r "/proc/$1/stat" ] || return 1
    set -- $(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null)
    [ "${1:-Z}" != Z ] && [ "${2:-}" = "$$" ]
}
stop() { running "$1" && kill "$1" 2>/dev/null; }
# Stops the program and waits until it has gone: a program that saves crash
# copies on the way out still shows its windows, and the next one started
# would be mistaken for it.
endProgram() { stop "$APP_PID"; wait "$APP_PID" 2>/dev/null; APP_PID=; }
cleanup() {
    stop "$SOURCE_PID"
    stop "$COMPOSITOR_PID"
    stop "$WM_PID"
    stop "$APP_PID"
    stop "$NESTED_PID"
    stop "$XVFB_PID"
    rm -rf "$WORK"
}
trap cleanup EXIT

# Waits (20 s at most) until X server $1, started with -displayfd, has
# written its display number into file $2, or has left.
waitDisplayNumber() {
    for i in $(seq 1 200); do
        kill -0 "$1" 2>/dev/null || return
        grep -q '^[0-9][0-9]*$' "$2" && return
        sleep 0.1
    done
}
# A display number of this test's own, from its process number: the lowest
# free one may belong to another test's server that is still leaving, and
# that server removes its socket after the new one has made it, taking the
# display with it. The server names the number only once it listens there,
# and leaves at once when it is in use; then the next is tried.
# It never resets when its last client leaves: a program started while it
# resets (the test's next program after one ended) is refused the display.
for attempt in 1 2 3 4 5 6; do
    : >"$WORK/display"
    number=$((100 + ($$ * 7 + attempt * 131) % 30000))
    Xvfb ":$number" -displayfd 3 -screen 0 "${SCRIVLY_LIVE_SCREEN:-1280x900}x${SCRIVLY_LIVE_DEPTH:-24}" -nolisten tcp -noreset 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    waitDisplayNumber "$XVFB_PID" "$WORK/display"
    if kill -0 "$XVFB_PID" 2>/dev/null && grep -q '^[0-9][0-9]*$' "$WORK/display"; then
        export DISPLAY=":$(head -n1 "$WORK/display")"
        xdotool getdisplaygeometry >/dev/null 2>&1 && break
    fi
    stop "$XVFB_PID"
    XVFB_PID=
done
[ -n "$XVFB_PID" ] || { echo "SKIP: Xvfb did not start: $(cat "$WORK/xvfb.log")"; exit 77; }
if [ -n "${SCRIVLY_LIVE_NESTED:-}" ]; then
    # The nested server is a window of the private one; the session runs on it.
    : >"$WORK/nested-display"
    number=$((100 + ($$ * 7 + 977) % 30000))
    "$SCRIVLY_LIVE_NESTED" ":$number" -displayfd 3 -screen "${SCRIVLY_LIVE_SCREEN:-1280x900}x${SCRIVLY_LIVE_DEPTH:-24}" -nolisten tcp -noreset \
        3>"$WORK/nested-display" >"$WORK/nested.log" 2>&1 &
    NESTED_PID=$!
    waitDisplayNumber "$NESTED_PID" "$WORK/nested-display"
    grep -q '^[0-9][0-9]*$' "$WORK/nested-display" ||
        { echo "SKIP: $SCRIVLY_LIVE_NESTED did not start: $(cat "$WORK/nested.log")"; exit 77; }
    export DISPLAY=":$(head -n1 "$WORK/nested-display")"
    for i in $(seq 1 100); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && break
        sleep 0.1
    done
fi
export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" HOME="$WORK/home" QT_QPA_PLATFORM=xcb
if [ -n "${SCRIVLY_LIVE_WM:-}" ]; then
    wm=${SCRIVLY_LIVE_WM%% *}
    command -v "$wm" >/dev/null 2>&1 || { echo "SKIP: $wm is not installed"; exit 77; }
    WM_COMMAND=$SCRIVLY_LIVE_WM
    # xfwm4 reads its settings through a session bus; the accessibility bus
    # is not wanted.
    if [ "$wm" = xfwm4 ]; then
        command -v dbus-run-session >/dev/null 2>&1 || { echo "SKIP: dbus-run-session is not installed"; exit 77; }
        export NO_AT_BRIDGE=1
        WM_COMMAND="dbus-run-session -- $SCRIVLY_LIVE_WM"
    fi
    # The window manager is in charge once it names itself on the root. On
    # a loaded machine one sometimes leaves at once, unable to open the
    # display the checks above reached: it is started again.
    for attempt in 1 2 3; do
        $WM_COMMAND >"$WORK/wm.log" 2>&1 &
        WM_PID=$!
        for i in $(seq 1 200); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
            kill -0 "$WM_PID" 2>/dev/null || break
            sleep 0.1
        done
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        echo "$SCRIVLY_LIVE_WM left (attempt $attempt): $(cat "$WORK/wm.log")" >&2
        stop "$WM_PID"
        WM_PID=
        sleep 0.5
    done
    [ -n "$WM_PID" ] || { echo "FAIL: $SCRIVLY_LIVE_WM did not start: $(cat "$WORK/wm.log"); X server alive: $(kill -0 "$XVFB_PID" 2>/dev/null && echo yes || echo no); $(cat "$WORK/xvfb.log")"; exit 1; }
fi
if [ -n "${SCRIVLY_LIVE_COMPOSITOR:-}" ]; then
    compositor=${SCRIVLY_LIVE_COMPOSITOR%% *}
    command -v "$compositor" >/dev/null 2>&1 || { echo "SKIP: $compositor is not installed"; exit 77; }
    # xcompmgr alone draws nothing: -c composites.
    COMPOSITOR_COMMAND=$SCRIVLY_LIVE_COMPOSITOR
    [ "$COMPOSITOR_COMMAND" = xcompmgr ] && COMPOSITOR_COMMAND="xcompmgr -c"
    # Windows drawn off the screen and put together by the compositor: a
    # window whose drawing never reaches its surface shows black.
    $COMPOSITOR_COMMAND >"$WORK/compositor.log" 2>&1 &
    COMPOSITOR_PID=$!
    # In charge once its window (named as the program) is there.
    for i in $(seq 1 200); do
        xdotool search --name "^$compositor\$" >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool search --name "^$compositor\$" >/dev/null 2>&1 ||
        { echo "FAIL: $compositor did not start: $(cat "$WORK/compositor.log")"; exit 1; }
fi
# The program's behaviour is tested here; leaks are the unit tests' concern.
export ASAN_OPTIONS=detect_leaks=0
cd "$WORK/docs"

fail() {
    echo "FAIL: $*"
    keepShot fail
    running "$XVFB_PID" || echo "the X server has gone: $(cat "$WORK/xvfb.log")"
    xdotool search --name '.' getwindowname %@ 2>/dev/null
    for log in "$WORK"/app*.log; do [ -s "$log" ] && { echo "--- $log"; cat "$log"; }; done
    exit 1
}
# Waits for a window whose name matches; a busy machine may take long to
# show it, so the bound is generous (a minute) and the wait ends at once when
# it shows.
waitFor() {
    for i in $(seq 1 600); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
# Waits until the window holding the keyboard has a name that matches (a
# panel shown is not yet a panel typed into).
waitFocus() {
    for i in $(seq 1 300); do
        xdotool getwindowfocus getwindowname 2>/dev/null | grep -q "$1" && return 0
        sleep 0.1
    done
    return 1
}
gone() {
    for i in $(seq 1 600); do
        xdotool search --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.7; }
# Opens a menu of the menu bar by its title, and waits until its window
# shows (one more window on the screen).
openMenu() {
    shown=$(xdotool search --onlyvisible --name "" 2>/dev/null | wc -l)
    xdotool mousemove "$1" "$2" click 1
    for i in $(seq 1 600); do
        [ "$(xdotool search --onlyvisible --name "" 2>/dev/null | wc -l)" -gt "$shown" ] && return 0
        sleep 0.1
    done
    return 1
}
# openMenu, with a click that is lost (now and then, on a busy server) made
# once more.
menuAgain() {
    openMenu "$1" "$2" && return 0
    xdotool key Escape
    openMenu "$1" "$2"
}
# Document > Save As... of the window titled DOCNAME under the name given;
# waits for the window's new title and sets DOCNAME to it.
saveAs() {
    focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
    openMenu 78 8 || fail "the Document menu did not open"
    click 100 141
    waitFor "^Save$" || fail "no save panel"
    SAVE=$(xdotool search --sync --name "^Save$" | head -n1)
    xdotool windowfocus --sync "$SAVE" || fail "the save panel cannot be focused"
    waitFocus "^Save$" || fail "the save panel does not take the keyboard"
    xdotool type --delay 30 "$1"
    xdotool key Return
    waitFor "$1.syb" || fail "$1.syb was not saved"
    DOCNAME="$1.syb"
}
# Saves the window titled like $1, in the format it came in, as $2 with
# Save As's key; sets SAVED to the file written.
saveIn() {
    focusWindow "$(visibleWindow "$1")" "$1"
    xdotool key super+shift+s
    waitFor "^Save$" || fail "no save panel for $1"
    PANEL=$(xdotool search --sync --name "^Save$" | head -n1)
    xdotool windowactivate --sync "$PANEL" 2>/dev/null || xdotool windowfocus --sync "$PANEL" ||
        fail "the save panel cannot be focused"
    xdotool type --delay 30 "$2"
    xdotool key Return
    waitFor "/$2[. ]" || fail "$1 was not saved as $2"
    SAVED=$(ls -t "$2"* | head -n1)
}
# Document > Save To... of the focused window: waits for the panel and sets
# PANEL to it and X, Y to its place.
openSaveToPanel() {
    menuAgain 78 8 || fail "the Document menu did not open"
    click 100 181
    waitFor "^Save$" || fail "no Save To panel"
    PANEL=$(xdotool search --sync --name "^Save$" | head -n1)
    placeOf "$PANEL" || fail "no place of the Save To panel"
}
# In the save panel whose place placeOf found (X, Y): the name field's text
# replaced by $1, Return, and the panel gone.
# Saves the window titled like $1, never saved, as $2.syb with the Save key.
saveWithKey() {
    focusWindow "$(visibleWindow "$1")" "$1"
    xdotool key super+s
    waitFor "^Save$" || fail "no save panel"
    focusWindow "$(visibleWindow "^Save$")" "^Save$"
    xdotool type --delay 30 "$2"
    xdotool key Return
    waitFor "$2.syb" || fail "$2.syb was not saved"
}
nameInSavePanel() {
    click $((X + 310)) $((Y + 311))
    xdotool key ctrl+a
    xdotool type --delay 30 "$1"
    xdotool key Return
    gone "^Save$" || fail "the Save To panel stayed"
}
# Quit by its key; waits (a minute at most) for the program to end.
quitProgram() {
    xdotool key super+q
    for i in $(seq 1 600); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && fail "Quit did not end the program"
    APP_PID=
}
# Waits (a minute at most) until no visible window has a name that matches.
hidden() {
    for i in $(seq 1 600); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
# Waits (a minute at most, however slow each look is) until "docshow MODE
# FILE" prints what is expected; DOCSHOW names the program.
docshowSays() {
    until=$(($(date +%s) + 60))
    while [ "$(date +%s)" -lt "$until" ]; do
        [ "$("$DOCSHOW" "$1" "$2" 2>/dev/null)" = "$3" ] && return 0
        sleep 0.2
    done
    return 1
}
# Brings a window to the front with the keyboard and waits until the window
# named like $2 has it.
visibleWindow() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
# A window manager on a loaded machine may drop an activation: asked again
# until the keyboard arrives.
# A window just shown may not take the focus yet, or its number may have
# been replaced by the time it is asked: asked again, found by its name.
focusWindow() {
    w=$1
    for attempt in 1 2 3; do
        if xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus --sync "$w" 2>/dev/null; then
            waitFocus "$2" && return 0
        else
            sleep 0.5
            again=$(visibleWindow "$2")
            [ -n "$again" ] && w=$again
        fi
    done
    fail "the window $1 ($2) cannot be focused, or does not have the keyboard"
}
# The program's visible windows, sorted: a window manager's frames are
# windows too, and which of a frame and its window comes first in the list
# depends on how the server numbers them.
programWindows() { xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | sort; }
# Where the menu bar's inside lies: MENU_X and MENU_Y (0, 0 unless a window
# manager decorates it). xdotool's search matches any of its conditions, so
# one by the program's number and a name answers every window of the
# program, in no fixed order: the bar is the one titled exactly "Scrivly".
menuBarPlace() {
    MENU_X=0
    MENU_Y=0
    bar=
    for id in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = Scrivly ] && bar=$id && break
    done
    [ -n "$bar" ] || return 0
    info=$(xwininfo -id "$bar") || return 0
    MENU_X=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
    MENU_Y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
}
# RTF alone on the clipboard, as another program copies it; false when
# the clipboard does not offer it within ten seconds.
rtfOnClipboard() {
    xclip -selection clipboard -t text/rtf -i < "$1"
    for i in $(seq 1 100); do
        xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q "text/rtf" && return 0
        sleep 0.1
    done
    return 1
}
# The Edit menu of the window of that name, open; pasteRow then chooses
# Edit > Paste, the menu's fourth row.
editMenuOf() {
    focusWindow "$(visibleWindow "$1")" "$1"
    menuBarPlace
    menuAgain $((MENU_X + 135)) $((MENU_Y + 8)) || fail "the Edit menu did not open"
}
pasteRow() { click $((MENU_X + 150)) $((MENU_Y + 119)); }
# Opens the Tabs panel from Format > Text of the key window's menu bar: the
# one new window on the screen. Sets TABS.
openTabsPanel() {
    menuBarPlace
    openMenu $((MENU_X + 183)) $((MENU_Y + 8)) || fail "the Format menu did not open"
    click $((MENU_X + 198)) $((MENU_Y + 51))
    programWindows > "$WORK/menus.txt"
    # Format > Text > Tabs..., below the Leading submenu.
    xdotool mousemove $((MENU_X + 323)) $((MENU_Y + 389)) click 1
    TABS=
    for i in $(seq 1 600); do
        TABS=$(programWindows | comm -13 "$WORK/menus.txt" - | head -n1)
        [ -n "$TABS" ] && break
        sleep 0.1
    done
    [ -n "$TABS" ] || fail "the Tabs panel did not show"
}

# The screen's picture as NAME.ppm in SCRIVLY_KEEP_SHOTS, when it is set.
keepShot() {
    [ -n "${SCRIVLY_KEEP_SHOTS:-}" ] || return 0
    mkdir -p "$SCRIVLY_KEEP_SHOTS"
    xwd -root -silent | xwdtopnm 2>/dev/null > "$SCRIVLY_KEEP_SHOTS/$1.ppm"
}
# Where window $1 is on the screen: X and Y, once two looks agree. A window
# just shown may still be moved by its program or placed by the window
# manager, and a click at its first place lands a title bar off.
placeOf() {
    last=
    for i in $(seq 1 50); do
        info=$(xwininfo -id "$1") || return 1
        X=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
        Y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
        [ "$X,$Y" = "$last" ] && return 0
        last="$X,$Y"
        sleep 0.2
    done
}
# Where window $1 lies: X, Y (once placed, as placeOf), WIDTH and HEIGHT
# (its inside; xwininfo reads it right under a window manager's frame too).
areaOf() {
    placeOf "$1" || return 1
    info=$(xwininfo -id "$1") || return 1
    WIDTH=$(echo "$info" | sed -n 's/.*Width: *//p')
    HEIGHT=$(echo "$info" | sed -n 's/.*Height: *//p')
}
# The part of one screenshot of the root where window $1 lies (the part on
# the screen: a frame's border may pass its edge), as $2.
cutFromRoot() {
    areaOf "$1" || return 1
    screen=$(xdotool getdisplaygeometry) || return 1
    [ $((X + WIDTH)) -le "${screen% *}" ] || WIDTH=$((${screen% *} - X))
    [ $((Y + HEIGHT)) -le "${screen#* }" ] || HEIGHT=$((${screen#* } - Y))
    xwd -root -silent > "$WORK/root.xwd" && xwdtopnm "$WORK/root.xwd" > "$WORK/root.ppm" 2>/dev/null &&
        pamcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" "$WORK/root.ppm" > "$2"
}
# One look at window $1 as $2: the lightest of four screenshots taken over
# more than a blink of the caret, which a key window shows for 0.6 s and
# hides for 0.6 s. A slow comparison on a loaded machine (a look may take
# twenty seconds) leaves few looks in a minute, and each single screenshot
# may catch the caret shown, a difference from the drawn page.
lookAt() {
    cutFromRoot "$1" "$2" || return 1
    for shot in 2 3 4; do
        sleep 0.4
        cutFromRoot "$1" "$WORK/again.ppm" && pamarith -max "$2" "$WORK/again.ppm" > "$WORK/lighter.ppm" &&
            mv "$WORK/lighter.ppm" "$2" || return 1
    done
}
# File $1 kept as $2 in SCRIVLY_KEEP_SHOTS, when it is set.
keepImage() {
    [ -n "${SCRIVLY_KEEP_SHOTS:-}" ] && mkdir -p "$SCRIVLY_KEEP_SHOTS" && cp "$1" "$SCRIVLY_KEEP_SHOTS/$2"
    return 0
}
# Waits until the window titled like $1 shows the first page of document $2
# (the page docshow draws, found in the screenshot and equal to it), a
# minute at most; keeps the last look as $3. DOCSHOW names the tool.
showsDocument() {
    until=$(($(date +%s) + 60))
    : >"$WORK/looks.txt"
    while [ "$(date +%s)" -le "$until" ]; do
        id=$(visibleWindow "$1")
        if [ -n "$id" ] && lookAt "$id" "$WORK/shown.ppm" &&
            pamcut -cropbottom 16 "$WORK/shown.ppm" > "$WORK/page.ppm" &&
            "$DOCSHOW" compare "$2" "$WORK/page.ppm" "$WORK/differences.png" > "$WORK/compare.txt" 2>&1; then
            keepImage "$WORK/shown.ppm" "$3.ppm"
            return 0
        fi
        date +%s.%N >>"$WORK/looks.txt"
        sleep 0.2
    done
    awk 'NR == 1 { first = $1 } { last = $1 } END { if (NR > 1) printf "%d looks, %.2f s apart\n", NR, (last - first) / (NR - 1) }' "$WORK/looks.txt"
    keepImage "$WORK/shown.ppm" "$3.ppm"
    keepImage "$WORK/differences.png" "$3-differences.png"
    cat "$WORK/compare.txt"
    return 1
}
# Where the document window $1's page lies: PX and PY, the screen point of
# the page's top left corner (a new window shows the first page at 100 %,
# 27 pixels in from the window's inside).
pageOf() {
    placeOf "$(visibleWindow "$1")" || fail "no place of the window $1"
    PX=$((X + 27))
    PY=$((Y + 27))
}
# A click at a point of the page, in points from its top left.
clickPage() { click $((PX + $1)) $((PY + $2)); }
# Format > Insert > the row given by its place in the submenu (22 pixels a
# row, Date at the top).
insertRow() {
    menuBarPlace
    menuAgain $((MENU_X + 183)) $((MENU_Y + 8)) || fail "the Format menu did not open"
    click $((MENU_X + 198)) $((MENU_Y + 73))
    click $((MENU_X + 323)) $((MENU_Y + 73 + 22 * $1))
}
