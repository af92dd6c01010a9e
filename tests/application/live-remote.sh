#!/bin/sh
# Another program drives the built program through the remote interface, on
# a private X server (with a window manager when SCRIVLY_LIVE_WM names one):
# with "APIEnabled" on in the defaults file, a fixture document is opened
# from the other program, typed into at its main flow, given a new centred
# style and saved; the saved file reads back with its text and style. The
# socket and its folder are the user's alone, and the program listens on no
# network port. Skipped (status 77) when no X server can be started here.
#
#   live-remote.sh <program> <docshow> <remotedrive>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2
DRIVE=$3
FIXTURES=$(cd "$(dirname "$0")" && pwd)/fixtures

. "$(dirname "$0")/live-session.sh"

mkdir -p "$XDG_CONFIG_HOME/Scrivly"
printf '"APIEnabled" = "1";\n' >"$XDG_CONFIG_HOME/Scrivly/Scrivly.defaults"
cp "$FIXTURES/box.syb" "$WORK/docs/box.syb"

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"

[ "$("$DRIVE" version)" = "Scrivly API Version 2.0 (9/22/97)" ] || fail "the interface did not answer its version"
SOCKET="$XDG_RUNTIME_DIR/ScrivlyRemoteControl"
[ -S "$SOCKET" ] || fail "no socket $SOCKET"
case "$(stat -c %a "$SOCKET")" in ?00) ;; *) fail "the socket is open to others: $(stat -c %a "$SOCKET")" ;; esac
case "$(stat -c %a "$XDG_RUNTIME_DIR")" in ?00) ;; *) fail "the socket's folder is open to others" ;; esac
# No socket of the program is a network socket.
for inode in $(ls -l /proc/"$APP_PID"/fd 2>/dev/null | sed -n 's/.*socket:\[\([0-9]*\)\].*/\1/p'); do
    for table in /proc/net/tcp /proc/net/tcp6 /proc/net/udp /proc/net/udp6; do
        awk -v i="$inode" 'NR > 1 && $10 == i { found = 1 } END { exit !found }' "$table" 2>/dev/null &&
            fail "the program holds a network socket ($table)"
    done
done

"$DRIVE" type "$WORK/docs/box.syb" "$WORK/docs/remote.syb" >"$WORK/drive.log" 2>&1 ||
    fail "the other program's requests failed: $(cat "$WORK/drive.log")"
waitFor "remote.syb" || fail "the opened and saved document shows no window"
keepShot "remote-1-driven"

"$DOCSHOW" text "$WORK/docs/remote.syb" >"$WORK/text" 2>&1 || fail "remote.syb does not read: $(cat "$WORK/text")"
grep -qx "Remote text" "$WORK/text" || fail "the appended line is missing: $(cat "$WORK/text")"
grep -qx "Second line!" "$WORK/text" || fail "the typed byte did not follow the text: $(cat "$WORK/text")"
"$DOCSHOW" styles "$WORK/docs/remote.syb" >"$WORK/styles" 2>&1
grep -q "Remote;" "$WORK/styles" || fail "the style is not in the sheet: $(cat "$WORK/styles")"
"$DOCSHOW" paragraphs "$WORK/docs/remote.syb" >"$WORK/paragraphs" 2>&1
tail -n1 "$WORK/paragraphs" | grep -q "^2 .* Remote\$" ||
    fail "the last paragraph is not centred in the style: $(cat "$WORK/paragraphs")"

quitProgram
echo "PASS"
