#!/bin/sh
# Text from other programs opened and pasted in the built program on a
# private X server. A web page with thin spaces around its dashes, French
# narrow no-break spaces and a picture: the user is told that the picture
# was left out, its "alt" text stands in its place, and the words around
# every space stay apart. Then UTF-16 text written without its byte-order
# mark: it opens as its letters, with its thin spaces, and nobody is told of
# anything lost. Last, text with a thin space pasted from the clipboard: no
# alert. SCRIVLY_KEEP_SHOTS keeps the screens. Skipped (status 77) when no X
# server can be started here.
#
#   live-foreign-text.sh <program> <docshow>
set -u
PROGRAM=$1
DOCSHOW=$2
LIVE_TOOLS="xclip iconv"

. "$(dirname "$0")/live-session.sh"

cd "$WORK/docs"
# Waits (a minute at most) until file $1 holds exactly $2.
holds() {
    until=$(($(date +%s) + 60))
    while [ "$(date +%s)" -lt "$until" ]; do
        [ "$(cat "$1" 2>/dev/null)" = "$2" ] && return 0
        sleep 0.2
    done
    return 1
}
noAlert() {
    xdotool search --onlyvisible --name "^Import" >/dev/null 2>&1 && { keepShot "$1-alert"; fail "an alert told of data lost in $1"; }
    return 0
}
NBSP=$(printf '\302\240')
DASH=$(printf '\342\200\224')

printf '%s' '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Spaces</title></head><body>' \
    '<p>option&thinsp;&mdash;&thinsp;the end</p><p>Attention&#8239;: oui&#x202F;!</p>' \
    '<p>Log in <img src="shot.png" alt="the login screen"> first</p></body></html>' > page.html
"$PROGRAM" page.html >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "^Import$" || fail "no alert that the picture was left out"
keepShot foreign-page-alert
focusWindow "$(visibleWindow "^Import$")" "^Import$"
xdotool key Return
hidden "^Import$" || fail "the alert did not go"
waitFor "Untitled-1" || fail "the page did not open as an untitled document"
keepShot foreign-page
saveIn "Untitled-1" page
docshowSays text page.syb "$(printf 'option %s the end\nAttention%s: oui%s!\nLog in the login screen first' "$DASH" "$NBSP" "$NBSP")" ||
    fail "page.syb holds \"$("$DOCSHOW" text page.syb 2>&1)\""

# UTF-16, little end first, without its mark.
printf 'No mark here\342\200\211\342\200\224\342\200\211none at all\nsecond line\n' | iconv -f UTF-8 -t UTF-16LE > nomark.txt
"$PROGRAM" nomark.txt >>"$WORK/app.log" 2>&1
waitFor "Untitled-2" || fail "the text file did not open"
keepShot foreign-unmarked
saveIn "Untitled-2" nomark
noAlert nomark.txt
holds "$SAVED" "$(printf 'No mark here %s none at all\nsecond line' "$DASH")" ||
    fail "$SAVED holds \"$(cat "$SAVED")\""

# Pasted text with a thin space and a narrow no-break space, at the caret.
printf 'pasted\342\200\211words quoi\342\200\257? ' | xclip -selection clipboard -i
for i in $(seq 1 50); do
    xclip -o -selection clipboard 2>/dev/null | grep -q "pasted" && break
    sleep 0.1
done
focusWindow "$(visibleWindow "$SAVED")" "$SAVED"
xdotool key super+v
xdotool key super+s
until=$(($(date +%s) + 60))
while [ "$(date +%s)" -lt "$until" ]; do
    grep -q "pasted words quoi$NBSP?" "$SAVED" && break
    sleep 0.2
done
grep -q "pasted words quoi$NBSP?" "$SAVED" || fail "the paste gave \"$(cat "$SAVED")\""
keepShot foreign-pasted
noAlert "the paste"
echo "PASS"
