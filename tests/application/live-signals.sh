#!/bin/sh
# The built program on a private X server, killed as a logout kills it
# (SIGTERM) while the user types: keys drawn as they come, words laid out
# and allocated. Each trial starts the program, types a letter, and sends
# SIGTERM at a different moment of the typing that goes on; every trial must
# end the program within a minute, with the letter's crash copy holding the
# words typed before the signal and no "Cannot save document!". The trials
# are SCRIVLY_LIVE_TRIALS (6 unless set); SCRIVLY_LIVE_SIGNAL sends another
# signal (HUP). Skipped (status 77) when no X server can be started here.
#
#   live-signals.sh <program>
set -u
PROGRAM=$1

. "$(dirname "$0")/live-session.sh"

TRIALS=${SCRIVLY_LIVE_TRIALS:-6}
SIGNAL=${SCRIVLY_LIVE_SIGNAL:-TERM}
TYPIST_PID=
stopTypist() {
    [ -n "$TYPIST_PID" ] && kill "$TYPIST_PID" 2>/dev/null
    wait "$TYPIST_PID" 2>/dev/null
    TYPIST_PID=
}

trial=1
while [ "$trial" -le "$TRIALS" ]; do
    rm -f "$WORK"/home/*_CRASH* "$WORK"/docs/*_CRASH*
    log="$WORK/app-$trial.log"
    "$PROGRAM" >"$log" 2>&1 &
    APP_PID=$!
    waitFor "Untitled-1" || fail "trial $trial: no untitled document window"
    LETTER=$(visibleWindow "Untitled-1")
    focusWindow "$LETTER" "Untitled-1"
    xdotool type --delay 20 "Dearest friend"
    waitFor "Untitled-1.* edited" || fail "trial $trial: the letter was not edited"
    # Typing goes on, each key drawn, while the signal comes at a moment of
    # its own in each trial (0.1 to 1.5 s in).
    (
        i=0
        while [ $i -lt 40 ]; do
            xdotool type --delay 8 " words typed while the session ends" 2>/dev/null || exit 0
            xdotool key Return 2>/dev/null || exit 0
            i=$((i + 1))
        done
    ) &
    TYPIST_PID=$!
    sleep "$(awk -v t="$trial" 'BEGIN { srand(t * 7919 + '"$$"'); printf "%.2f", 0.1 + rand() * 1.4 }')"
    kill -"$SIGNAL" "$APP_PID"
    for i in $(seq 1 600); do
        running "$APP_PID" || break
        sleep 0.1
    done
    stopTypist
    running "$APP_PID" && fail "trial $trial: SIG$SIGNAL did not end the program within a minute: $(cat "$log")"
    wait "$APP_PID" 2>/dev/null
    APP_PID=
    grep -q "Cannot save document!" "$log" && fail "trial $trial: the crash save gave up: $(cat "$log")"
    copy=$(find "$WORK" -name '*Untitled-1*_CRASH*' | head -n1)
    [ -n "$copy" ] || fail "trial $trial: no crash copy of the letter: $(cat "$log")"
    grep -a -q "Dearest" "$copy" || fail "trial $trial: the crash copy $copy lacks the words typed"
    grep -q "Crash saving: $copy ... done." "$log" || fail "trial $trial: the log does not say where the copy went: $(cat "$log")"
    trial=$((trial + 1))
done
echo "PASS ($TRIALS trials)"
