#!/bin/sh
# A user opens Info > Preferences... (Super-,), chooses Centimeters, an
# autosave every 2 minutes and a key map of their own, presses OK, quits,
# and finds all three kept when the program starts again, in the built
# program on a private X server. Skipped (status 77) when no X server can be
# started here.
#
#   live-preferences.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screen before OK and after the restart.
set -u
PROGRAM=$1

. "$(dirname "$0")/live-session.sh"

SETTINGS="$XDG_CONFIG_HOME/Scrivly"
mkdir -p "$SETTINGS"
# The user's key map: Super-B types a bullet.
printf '"b" cmd = insertBullet:\n' > "$SETTINGS/fixture.keymap"

# The defaults file holds the key with the value.
holds() { grep -rqs -- "$1" "$SETTINGS"/*.defaults && grep -rs -- "$1" "$SETTINGS"/*.defaults | grep -q -- "$2"; }

# Opens the preferences by their key from the document window; sets PREFS,
# X and Y (the window's place).
openPreferences() {
    focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
    xdotool key super+comma
    waitFor "^Preferences$" || fail "Super-, did not show the preferences"
    PREFS=$(visibleWindow "^Preferences$")
    placeOf "$PREFS" || fail "no place of the preferences window"
}
# Chooses the item a popup lists at the given offset below the popup's
# own row (the list opens over the popup, its chosen item on the popup).
choose() {
    click "$1" "$2"
    xdotool mousemove "$1" "$3" click 1
    sleep 0.7
}

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"
openPreferences

# Units: Centimeters, the last of four.
click $((X + 169)) $((Y + 167))
keepShot units-open
xdotool key End Return
sleep 0.7
# Autosave every 2 minutes.
click $((X + 220)) $((Y + 139))
xdotool key ctrl+a
xdotool type --delay 30 "2"
xdotool key Tab
# The key map, the one after "None".
click $((X + 169)) $((Y + 321))
xdotool key End Return
sleep 0.7
keepShot chosen
# OK.
click $((X + 500)) $((Y + 536))
for i in $(seq 1 100); do
    holds '"Units"' '"3"' && break
    sleep 0.1
done
holds '"Units"' '"3"' || fail "OK did not store Centimeters: $(cat "$SETTINGS"/*.defaults)"
holds '"AutoSaveInterval"' '"2"' || fail "OK did not store the autosave: $(cat "$SETTINGS"/*.defaults)"
holds '"KeymapName"' '"fixture"' || fail "OK did not store the key map: $(cat "$SETTINGS"/*.defaults)"

focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
quitProgram

# Started again: the window shows them, and they are still stored after a
# second quit.
"$PROGRAM" >"$WORK/app2.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window after the restart"
openPreferences
sleep 1
keepShot restarted
focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
quitProgram
holds '"Units"' '"3"' || fail "Centimeters was lost: $(cat "$SETTINGS"/*.defaults)"
holds '"AutoSaveInterval"' '"2"' || fail "the autosave was lost: $(cat "$SETTINGS"/*.defaults)"
holds '"KeymapName"' '"fixture"' || fail "the key map was lost: $(cat "$SETTINGS"/*.defaults)"
echo "PASS"
