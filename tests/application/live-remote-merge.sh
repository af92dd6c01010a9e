#!/bin/sh
# Another program merges 20,000 records through the remote interface of the
# built program, on a private X server (with a window manager when
# SCRIVLY_LIVE_WM names one): the merge asks for no display, yet once it has
# run for a second the Mail Merge panel shows its progress (the template's
# name, the pie) and "Stop Merge"; a click on it ends the merge, the other
# program gets the copies made so far, and the panel leaves the screen.
# SCRIVLY_KEEP_SHOTS keeps the screen with the progress. Skipped (status 77)
# when no X server can be started here.
#
#   live-remote-merge.sh <program> <remotedrive>
set -u
PROGRAM=$1
DRIVE=$2
LIVE_TOOLS="pamcut pamsumm ppmtopgm"

. "$(dirname "$0")/live-session.sh"

mkdir -p "$XDG_CONFIG_HOME/Scrivly"
printf '"APIEnabled" = "1";\n' >"$XDG_CONFIG_HOME/Scrivly/Scrivly.defaults"
# ESC GS code arguments RS; each argument ends with US.
token() { printf '\033\035%s' "$1"; shift; for a in "$@"; do printf '%s\037' "$a"; done; printf '\036'; }
{
    printf 'Dear '; token ITR Name; printf ','
    token HNL
    printf 'We write to you in '; token ITR City; printf '.'
    token HNL
} > letter.icf
RECORDS=20000
awk -v n=$RECORDS 'BEGIN { print "Name,City"; for (i = 1; i <= n; i++) printf "Person %d,City %d\n", i, i % 97 }' > people.csv

"$PROGRAM" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "no untitled document window"

"$DRIVE" merge "$WORK/docs/letter.icf" "$WORK/docs/letter.syb" "$WORK/docs/people.csv" >"$WORK/drive.log" 2>&1 &
DRIVE_PID=$!
waitFor "Merge Data" || fail "the merge showed no progress: $(cat "$WORK/drive.log")"
PANEL=$(visibleWindow "Merge Data")
placeOf "$PANEL" || fail "no place of the merge panel"
keepShot remote-merge-1-progress
# The progress in the panel: the template's name beside the pie.
cutFromRoot "$PANEL" "$WORK/panel.ppm" || fail "no look at the panel"
[ "$(pamcut -left 100 -top 62 -width 200 -height 18 "$WORK/panel.ppm" | ppmtopgm | pamsumm -min -brief)" -lt 128 ] ||
    fail "no template name in the panel's progress"
# "Stop Merge", the right-hand button.
click $((X + 482)) $((Y + 394))
wait "$DRIVE_PID" || fail "the stopped merge gave the other program nothing: $(cat "$WORK/drive.log")"
pages=$(sed -n 's/^pages //p' "$WORK/drive.log")
[ -n "$pages" ] && [ "$pages" -ge 1 ] && [ "$pages" -lt $RECORDS ] ||
    fail "a stopped merge of $RECORDS records gave \"$(cat "$WORK/drive.log")\""
hidden "Merge Data" || fail "the panel stayed on the screen after the merge"
echo "PASS"
