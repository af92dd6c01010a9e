#!/bin/sh
# Where a user's keys and words go in the built program, on a private X
# server (with a window manager when SCRIVLY_LIVE_WM names one):
# - two paragraphs typed, "beta" double-clicked and deleted, Edit > Select
#   All and Edit > Undelete: the document is "beta", and the next Undelete
#   gives back every other word;
# - Format > Text > Tabs…, a click in the position field and "1.5" typed:
#   the field takes the keys, the document keeps its text and its selected
#   word; Add puts the stop in the paragraph;
# - Format > Insert > Header with the caret inside a word, then keys: they
#   go into the header, the word stays whole; a footer likewise; Select All
#   and Ctrl+End then move the caret without asking to delete the footer;
# - two columns whose text ends in the first, a click in that text with
#   the selection tool, a drag with the text tool in the empty second
#   column: the keys go after the text's last letter.
# Skipped (status 77) when no X server can be started here.
#
#   live-keys.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "keys-${SCRIVLY_LIVE_WM:-bare}-$1"; }
# A row of the Edit menu of the focused window, by its height in the menu:
# Undelete 29, Select All 185.
editRow() {
    menuBarPlace
    menuAgain $((MENU_X + 135)) $((MENU_Y + 8)) || fail "the Edit menu did not open"
    click $((MENU_X + 170)) $((MENU_Y + $1))
}
UNDELETE=29
SELECT_ALL=185
# Saves the window titled like $1 over its file with Save's key, and waits
# until docshow reads $2 from it.
savedText() {
    focusWindow "$(visibleWindow "$1")" "$1"
    xdotool key super+s
    docshowSays text "$2" "$3" || fail "$2 holds \"$("$DOCSHOW" text "$2" 2>&1)\", not \"$3\" ($4)"
}
# Saves the window titled like $1 over its file $2 with Save's key, and
# waits (a minute at most) until the file's flows are the lines given, in
# any order (the header's flow may come first); $3 says when.
savedLines() {
    focusWindow "$(visibleWindow "$1")" "$1"
    xdotool key super+s
    expected=$(printf '%s\n' "$4" | sort)
    until=$(($(date +%s) + 60))
    while [ "$(date +%s)" -le "$until" ]; do
        [ "$("$DOCSHOW" text "$2" 2>/dev/null | sort)" = "$expected" ] && return 0
        sleep 0.2
    done
    fail "$2 holds \"$("$DOCSHOW" text "$2" 2>&1)\" ($3)"
}
# No alert titled "Delete" comes within three seconds.
noDeleteAlert() {
    for i in $(seq 1 30); do
        xdotool search --onlyvisible --name "^Delete\$" >/dev/null 2>&1 && fail "$1"
        sleep 0.1
    done
}

# No inspector at launch.
mkdir -p "$XDG_CONFIG_HOME/Scrivly"
printf '"Visible" = "1";\n' >"$XDG_CONFIG_HOME/Scrivly/Scrivly.defaults"
"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
DOCNAME="Untitled-1"
focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
pageOf "Untitled-1"

# ---- 1. Select All, then Undelete, and Undelete again.
xdotool type --delay 20 "alpha beta gamma"
xdotool key Return
xdotool type --delay 20 "second line"
saveAs undelete
# "beta", double-clicked on the first line, and BackSpace.
xdotool mousemove $((PX + 72 + 40)) $((PY + 84)) click --repeat 2 --delay 80 1
sleep 0.7
xdotool key BackSpace
keep 1-beta-deleted
savedText undelete.syb undelete.syb "alpha gamma
second line" "after beta was deleted"
editRow $SELECT_ALL
keep 2-selected
editRow $UNDELETE
keep 3-undeleted
savedText undelete.syb undelete.syb "beta" "after Select All and Undelete"
editRow $UNDELETE
keep 4-undeleted-again
savedText undelete.syb undelete.syb "betaalpha gamma
second line" "after the second Undelete"

# ---- 2. The Tabs panel's position field takes the keys.
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
xdotool key super+n
waitFor "Untitled-2" || fail "no second document"
DOCNAME="Untitled-2"
focusWindow "$(visibleWindow "Untitled-2")" "Untitled-2"
xdotool type --delay 20 "tabs here"
saveAs tabs
xdotool key shift+Left shift+Left shift+Left shift+Left
openTabsPanel
placeOf "$TABS" || fail "no place of the Tabs panel"
info=$(xwininfo -id "$TABS")
H=$(echo "$info" | sed -n 's/.*Height: *//p')
keep 5-tabs-open
click $((X + 40)) $((Y + H - 21))
xdotool type --delay 40 "1.5"
sleep 1
keep 6-typed-in-field
xdotool search --name "tabs.syb.*edited" >/dev/null 2>&1 && fail "the keys typed in the Tabs panel's field edited the document"
"$DOCSHOW" text tabs.syb | grep -qx "tabs here" || fail "tabs.syb changed: $("$DOCSHOW" text tabs.syb 2>&1)"
# Add puts the stop in the paragraph: the document is edited now, its
# words as they were.
click $((X + 384)) $((Y + H - 21))
for i in $(seq 1 300); do
    xdotool search --name "tabs.syb.*edited" >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool search --name "tabs.syb.*edited" >/dev/null 2>&1 || fail "Add in the Tabs panel added no stop"
keep 7-stop-added
savedText tabs.syb tabs.syb "tabs here" "after the stop was added"

# ---- 3. Keys after Insert > Header and Footer; Ctrl+End over a selection.
focusWindow "$(visibleWindow "tabs.syb")" "tabs.syb"
xdotool key super+n
waitFor "Untitled-3" || fail "no third document"
DOCNAME="Untitled-3"
focusWindow "$(visibleWindow "Untitled-3")" "Untitled-3"
pageOf "Untitled-3"
xdotool type --delay 20 "First paragraph"
saveAs headers
xdotool key Left Left Left Left Left
# Format > Insert > Header (the sixth row), then the keys.
insertRow 5
xdotool type --delay 40 "HEADKEYS"
keep 8-header-typed
savedLines headers.syb headers.syb "after Insert > Header and keys" "First paragraph
HEADKEYS"
# Back in the body, Format > Insert > Footer (the ninth row), then keys.
clickPage 300 78
insertRow 8
xdotool type --delay 40 "FOOT"
savedLines headers.syb headers.syb "after Insert > Footer and keys" "First paragraph
HEADKEYS
FOOT"
clickPage 300 78
editRow $SELECT_ALL
xdotool key ctrl+End
noDeleteAlert "Ctrl+End after Select All asked to delete the footer"
xdotool key ctrl+Home
noDeleteAlert "Ctrl+Home after Select All asked to delete the footer"
keep 9-moved
xdotool type --delay 40 "Z"
savedLines headers.syb headers.syb "after Select All, Ctrl+End, Ctrl+Home and a key" "ZFirst paragraph
HEADKEYS
FOOT"

# ---- 4. A drag in the empty second column after a click with the
# selection tool.
focusWindow "$(visibleWindow "headers.syb")" "headers.syb"
xdotool key super+n
waitFor "Untitled-4" || fail "no fourth document"
DOCNAME="Untitled-4"
WINDOW=$(visibleWindow "Untitled-4")
focusWindow "$WINDOW" "Untitled-4"
pageOf "Untitled-4"
i=0
while [ "$i" -lt 6 ]; do
    xdotool type --delay 10 "the meeting was the best attended of the year and "
    i=$((i + 1))
done
xdotool type --delay 10 "ended"
saveAs columns
# Arrange > Columns…: two columns, OK.
menuBarPlace
menuAgain $((MENU_X + 243)) $((MENU_Y + 8)) || fail "the Arrange menu did not open"
click $((MENU_X + 275)) $((MENU_Y + 275))
waitFor "^Columns\$" || fail "no columns dialog"
DIALOG=$(visibleWindow "^Columns\$")
placeOf "$DIALOG" || fail "no place of the columns dialog"
click $((X + 80 + 59 + 29)) $((Y + 29))
xdotool key Return
hidden "^Columns\$" || fail "the columns dialog stayed up"
keep 10-two-columns
# The selection tool, a click in the first column's text; the text tool, a
# drag in the empty second column at the height of the text's lines.
placeOf "$(visibleWindow "^Tools$")" || fail "no tools palette"
TOOLS_X=$X
TOOLS_Y=$Y
click $((TOOLS_X + 19)) $((TOOLS_Y + 16))
focusWindow "$WINDOW" "columns.syb"
clickPage 150 90
click $((TOOLS_X + 19)) $((TOOLS_Y + 53))
focusWindow "$WINDOW" "columns.syb"
xdotool mousemove $((PX + 400)) $((PY + 92)) mousedown 1
xdotool mousemove $((PX + 420)) $((PY + 96))
xdotool mousemove $((PX + 440)) $((PY + 100)) mouseup 1
sleep 0.7
xdotool type --delay 40 "Uu"
keep 11-typed-in-empty-column
focusWindow "$WINDOW" "columns.syb"
xdotool key super+s
for i in $(seq 1 600); do
    "$DOCSHOW" text columns.syb 2>/dev/null | grep -q "Uu" && break
    sleep 0.1
done
"$DOCSHOW" text columns.syb | grep -q "ended Uu$\|endedUu$" ||
    fail "the keys after a drag in the empty column are not after the text: \"$("$DOCSHOW" text columns.syb 2>&1)\""

stop "$APP_PID"
APP_PID=
echo "PASS"
