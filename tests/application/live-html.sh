#!/bin/sh
# A web page opened from the command line of the built program on a private
# X server: the euro sign, which the documents' set lacks, is left out and
# the user is told; the page opens untitled, with its text and emphasis and
# without its title, style sheet, script or comment; Save writes the
# program's own form. Then HTML on the clipboard as text (UTF-8) pasted into
# it: bold "Hi", "é", no euro, and the user told again. Last, a clipboard
# that offers only "text/html", as a browser's copy does: its heading, list
# items with bullets and table row paste as paragraphs, a link with one
# token for its address and an anchor with none. SCRIVLY_KEEP_SHOTS keeps
# the screens. Skipped
# (status 77) when no X server can be started here.
#
#   live-html.sh <program> <docshow>
set -u
PROGRAM=$1
DOCSHOW=$2
LIVE_TOOLS="xclip"

. "$(dirname "$0")/live-session.sh"

cd "$WORK/docs"
printf '%s' '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Page</title>' \
    '<style>p { color: red }</style><script>var hidden = 1;</script></head>' \
    '<body><p>Plain <b>Bold</b> <i>Italic</i> café 5 € <!-- not shown --></p></body></html>' > page.html

"$PROGRAM" page.html >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "^Import$" || fail "no alert about the euro left out"
keepShot html-open-alert
focusWindow "$(visibleWindow "^Import$")" "^Import$"
xdotool key Return
hidden "^Import$" || fail "the alert did not go"
waitFor "Untitled-1" || fail "the page did not open as an untitled document"
keepShot html-open

DOCNAME="Untitled-1"
focusWindow "$(visibleWindow "$DOCNAME")" "$DOCNAME"
xdotool key super+shift+s
waitFor "^Save$" || fail "no save panel"
PANEL=$(xdotool search --sync --name "^Save$" | head -n1)
xdotool windowactivate --sync "$PANEL" 2>/dev/null || xdotool windowfocus --sync "$PANEL" ||
    fail "the save panel cannot be focused"
xdotool type --delay 30 "page"
xdotool key Return
waitFor "page.syb" || fail "the page was not saved in the program's form"
docshowSays text page.syb "Plain Bold Italic café 5" ||
    fail "page.syb holds \"$("$DOCSHOW" text page.syb 2>&1)\""

# Pasted HTML, as another program puts it on the clipboard.
printf '%s' '<html><b>Hi</b> é €</html>' | xclip -selection clipboard -i
for i in $(seq 1 50); do
    [ "$(xclip -o -selection clipboard 2>/dev/null)" = '<html><b>Hi</b> é €</html>' ] && break
    sleep 0.1
done
focusWindow "$(visibleWindow "page.syb")" "page.syb"
xdotool key super+v
waitFor "^Import Problem$" || fail "no alert about the euro left out of the paste"
keepShot html-paste-alert
focusWindow "$(visibleWindow "^Import Problem$")" "^Import Problem$"
xdotool key Return
hidden "^Import Problem$" || fail "the alert did not go"
keepShot html-paste
focusWindow "$(visibleWindow "page.syb")" "page.syb"
xdotool key super+s
for i in $(seq 1 300); do
    "$DOCSHOW" text page.syb 2>/dev/null | grep -q "Hi é" && break
    sleep 0.2
done
"$DOCSHOW" text page.syb | grep -q "Hi é" || fail "the paste gave \"$("$DOCSHOW" text page.syb 2>&1)\""
"$DOCSHOW" text page.syb | grep -q "€" && fail "the euro sign was pasted"
keepShot html-pasted-saved

# Only the page's markup on the clipboard, as a browser copies a selection.
printf '%s' '<meta charset="utf-8"><h2>Couleurs</h2><ul><li>Gris</li><li>Vert <b>clair</b></li></ul>' \
    '<table><tr><th>Nom</th><th>Code</th></tr><tr><td>gris</td><td>808080</td></tr></table>' \
    '<p><a name="fin"></a>Voir <a href="https://example.org/couleurs">la liste</a>.</p>' |
    xclip -selection clipboard -t text/html -i
for i in $(seq 1 50); do
    xclip -o -selection clipboard -t text/html 2>/dev/null | grep -q "la liste" && break
    sleep 0.1
done
focusWindow "$(visibleWindow "page.syb")" "page.syb"
xdotool key super+v
xdotool key super+s
for i in $(seq 1 300); do
    "$DOCSHOW" text page.syb 2>/dev/null | grep -q "^Voir la liste" && break
    sleep 0.2
done
keepShot html-markup-pasted
"$DOCSHOW" text page.syb | sed -n '/^Couleurs$/,$p' >pasted.txt
printf '%s\n' "Couleurs" "• Gris" "• Vert clair" "Nom Code" "gris 808080" "Voir la liste." | cmp -s - pasted.txt ||
    fail "the page's markup pasted as \"$("$DOCSHOW" text page.syb 2>&1)\""
# The link's address is its one token; the anchor without one adds none.
[ "$("$DOCSHOW" tokens page.syb)" = "merge https://example.org/couleurs" ] ||
    fail "the pasted links' tokens are \"$("$DOCSHOW" tokens page.syb 2>&1)\""
echo "PASS"
