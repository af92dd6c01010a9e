#!/bin/sh
# An interchange file opened from the command line in the built program, on
# a private X server (with a window manager when SCRIVLY_LIVE_WM names one):
# its heading, paragraphs and A4 page come up in a new untitled window named
# after the format, and the interchange file is still where it was,
# unchanged. (Saving in the program's own form needs the save panel's
# format choice, which comes with the interchange writer.)
# Skipped (status 77) when no X server can be started here.
#
#   live-icf-open.sh <program>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1

. "$(dirname "$0")/live-session.sh"

# ESC GS code arguments RS; each argument ends with US.
token() { printf '\033\035%s' "$1"; shift; for a in "$@"; do printf '%s\037' "$a"; done; printf '\036'; }
{
    token FDT 1 3 00 0 Times-Roman 00
    token PGW 82 11906
    token SFL 0 0 70 0 16838 0
    token BCA
    token SPF 0 0 5 0 480 Times-Roman
    token BBT
    printf 'Interchange Letter'
    token EBT
    token HNL
    token BRA
    token SPF 0 0 10 0 240 Times-Roman
    printf 'Dear reader, this text came from another program.'
    token HNL
    printf 'Second paragraph'
    token HNL
} > letter.icf
BEFORE=$(cksum < letter.icf)

"$PROGRAM" letter.icf >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "the interchange file did not open"
sleep 1
keepShot "icf-open-1-opened"
# The window names the format the document came in.
xdotool search --onlyvisible --name "Untitled-1.*Quorlen Interchange Format" >/dev/null 2>&1 ||
    fail "the window does not name the interchange format"
# Read where it is: the user's file is still there, unchanged.
[ "$(cksum < letter.icf)" = "$BEFORE" ] || fail "the interchange file changed or went"
# The program is left running; the session's end stops it.
echo "PASS"
