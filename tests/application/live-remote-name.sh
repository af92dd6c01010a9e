#!/bin/sh
# The remote interface's name held by another program of the user: a later
# launch of Scrivly cannot hand its files to that program (it is not a
# Scrivly; a second Scrivly would hand over and leave before the interface),
# so the program starts, alerts that the interface is served elsewhere, and
# leaves the other program's socket alone. Skipped (status 77) when no X
# server can be started here.
#
#   live-remote-name.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
LIVE_TOOLS=python3

. "$(dirname "$0")/live-session.sh"

mkdir -p "$XDG_CONFIG_HOME/Scrivly"
printf '"APIEnabled" = "1";\n' >"$XDG_CONFIG_HOME/Scrivly/Scrivly.defaults"

# The other program: it listens on the name and answers nothing.
SOCKET="$XDG_RUNTIME_DIR/ScrivlyRemoteControl"
python3 -c '
import os, socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1])
s.listen(8)
print("listening", flush=True)
held = []
while True:
    c, _ = s.accept()
    held.append(c)
' "$SOCKET" >"$WORK/holder.log" 2>&1 &
HOLDER_PID=$!
# Stopped at exit with the session's own processes.
SOURCE_PID=$HOLDER_PID
for i in $(seq 1 100); do
    grep -q listening "$WORK/holder.log" && break
    sleep 0.1
done
[ -S "$SOCKET" ] || fail "the other program holds no socket: $(cat "$WORK/holder.log")"
HELD=$(stat -c %i "$SOCKET")

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Another copy of Scrivly|^Scrivly$" || fail "no alert that the name is taken"
for i in $(seq 1 600); do
    grep -q "API seems to be running on another copy of Scrivly." "$WORK/app.log" && break
    sleep 0.1
done
grep -q "API seems to be running on another copy of Scrivly." "$WORK/app.log" ||
    fail "the program did not say that the interface runs elsewhere"
keepShot "remote-name-taken"
ALERT=$(xdotool search --onlyvisible --name "^Scrivly$" 2>/dev/null | tail -n1)
[ -n "$ALERT" ] || fail "no alert window"
focusWindow "$ALERT" "^Scrivly$"
xdotool key Return
waitFor "Untitled-1" || fail "the program did not go on to its untitled document"
keepShot "remote-name-taken-after"
running "$APP_PID" || fail "the program ended"
# The socket is still the other program's.
[ -S "$SOCKET" ] && [ "$(stat -c %i "$SOCKET")" = "$HELD" ] || fail "the other program's socket was replaced"
running "$HOLDER_PID" || fail "the other program has gone"

# Without a window manager nothing gives the new window the keyboard: Quit's
# key would go nowhere.
focusWindow "$(visibleWindow "Untitled-1")" "Untitled-1"
quitProgram
echo "PASS"
