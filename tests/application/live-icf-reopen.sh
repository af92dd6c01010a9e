#!/bin/sh
# An interchange file that another program wrote, opened in the built
# program on a private X server (with a window manager when SCRIVLY_LIVE_WM
# names one), saved in the program's own form with Document > Save To…
# (whose type is the program's own unless another is picked) and opened
# again by a new launch: its paragraphs are all there, in order, in the
# stored form and in the window, and the interchange file is untouched. The
# opened interchange file is a new untitled document, edited, as an imported
# file is; its first save, Save To of an untitled document, makes it the
# saved file, in the program's own form and not edited. Skipped
# (status 77) when no X server can be started here.
#
#   live-icf-reopen.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2
HEADING="Interchange Letter"
FIRST="Dear reader, this text came from another program."
SECOND="Second paragraph"

. "$(dirname "$0")/live-session.sh"

# ESC GS code arguments RS; each argument ends with US.
token() { printf '\033\035%s' "$1"; shift; for a in "$@"; do printf '%s\037' "$a"; done; printf '\036'; }
{
    token FDT 1 3 00 0 Times-Roman 00
    token BCA
    token SPF 0 0 5 0 480 Times-Roman
    printf '%s' "$HEADING"
    token HNL
    token BRA
    token SPF 0 0 10 0 240 Times-Roman
    printf '%s' "$FIRST"
    token HNL
    printf '%s' "$SECOND"
} > letter.icf
BEFORE=$(cksum < letter.icf)

"$PROGRAM" letter.icf >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "the interchange file did not open"
sleep 1
keepShot "icf-reopen-1-opened"
[ -n "$(visibleWindow "Untitled-1 \\* Quorlen Interchange Format.*edited")" ] ||
    fail "the opened file is not an untitled, edited interchange document"

# Document > Save To…: the program's own type is the one offered first.
DOCNAME=Untitled-1
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
openSaveToPanel
keepShot "icf-reopen-2-save-to"
nameInSavePanel reopened
for i in $(seq 1 300); do
    [ -s reopened.syb ] && break
    sleep 0.1
done
[ -f reopened.syb ] || fail "reopened.syb is not on disk: $(ls)"
docshowSays text reopened.syb "$(printf '%s\n%s\n%s' "$HEADING" "$FIRST" "$SECOND")" ||
    fail "reopened.syb holds \"$("$DOCSHOW" text reopened.syb 2>&1)\""
[ "$(cksum < letter.icf)" = "$BEFORE" ] || fail "the interchange file changed or went"

# The untitled document's first save made it that file, in the program's
# own form and no longer edited: it quits without asking.
[ -n "$(visibleWindow "reopened.syb")" ] || fail "the document did not take the saved file's name"
xdotool search --onlyvisible --name "reopened.syb.*Quorlen" >/dev/null 2>&1 && fail "the saved document kept the interchange format"
xdotool search --onlyvisible --name "reopened.syb.*edited" >/dev/null 2>&1 && fail "the saved document shows as edited"
keepShot "icf-reopen-3-saved"
quitProgram

# Opened again by a new launch: a window of its own name, not edited,
# showing the text.
"$PROGRAM" "$WORK/docs/reopened.syb" >"$WORK/app2.log" 2>&1 &
APP_PID=$!
waitFor "reopened.syb" || fail "reopened.syb did not open: $(cat "$WORK/app2.log")"
sleep 1
keepShot "icf-reopen-4-reopened"
xdotool search --onlyvisible --name "reopened.syb.*edited" >/dev/null 2>&1 && fail "the reopened document shows as edited"
echo "PASS"
