#!/bin/sh
# A document of many features, saved in the interchange format with
# Document > Save To… in the built program on a private X server (with a
# window manager when SCRIVLY_LIVE_WM names one), opened again by a new
# launch and saved in the program's own form with Save To…: its text, named
# styles, paragraph formats, tokens, margins, numbering table and the first
# page's and the second's (a table) lines as laid out equal the original's,
# except for what the interchange format is known not to carry
# (each filtered below, with the reason). Skipped (status 77) when no X
# server can be started here.
#
#   live-icf-every-feature.sh <program> <docshow>
#
# SCRIVLY_KEEP_SHOTS=folder keeps the screenshots.
set -u
PROGRAM=$1
DOCSHOW=$2
ICF="Quorlen Interchange Format (icf)"

. "$(dirname "$0")/live-session.sh"

keep() { keepShot "icf-every-$1"; }

# Document > Save To… of the window titled $1, under the name $2; $3 "icf"
# picks the interchange type in the panel's pop-up, anything else keeps the
# program's own.
saveTo() {
    focusWindow "$(visibleWindow "$1")" "$1"
    openSaveToPanel
    if [ "$3" = icf ]; then
        click $((X + 161)) $((Y + 379))
        xdotool key Down Down Return
        sleep 0.5
        keep "$2-type-picked"
    fi
    nameInSavePanel "$2"
}

# Waits until the file is on disk and no longer growing.
written() {
    last=
    for i in $(seq 1 300); do
        if [ -s "$1" ]; then
            size=$(wc -c < "$1")
            [ "$size" = "$last" ] && return 0
            last=$size
        fi
        sleep 0.2
    done
    fail "$1 is not on disk: $(ls)"
}

"$DOCSHOW" sample sample.syb || fail "docshow could not write the sample"

# The sample, saved as an interchange file.
"$PROGRAM" "$WORK/docs/sample.syb" >"$WORK/app.log" 2>&1 &
APP_PID=$!
waitFor "sample.syb" || fail "sample.syb did not open"
sleep 1
keep 1-sample
saveTo "sample.syb" every icf
written every.icf
[ "$(head -c 5 every.icf | od -An -c | tr -d ' \n')" = "033035FDT" ] ||
    fail "every.icf is not an interchange file: $(head -c 16 every.icf | od -An -c)"
keep 2-saved-icf
quitProgram

# The interchange file opened by a new launch and saved in the program's
# own form.
"$PROGRAM" "$WORK/docs/every.icf" >"$WORK/app2.log" 2>&1 &
APP_PID=$!
waitFor "Untitled-1" || fail "every.icf did not open: $(cat "$WORK/app2.log")"
sleep 1
keep 3-opened
# Nothing the writer wrote is lost to the reader: no lost-data alert.
for i in $(seq 1 20); do
    ALERT=$(xdotool search --onlyvisible --name "^Import\$" 2>/dev/null | head -n1)
    [ -n "$ALERT" ] && break
    sleep 0.1
done
[ -z "$ALERT" ] || fail "opening the interchange file told of lost data"
[ -n "$(visibleWindow "Untitled-1 \\* Quorlen Interchange Format")" ] ||
    fail "the opened file is not an untitled interchange document"
saveTo "Untitled-1" back syb
written back.syb
waitFor "back.syb" || fail "the document did not take the saved file's name"
keep 4-saved-back
# However late the import's alert would have come, it is up by now.
[ -z "$(visibleWindow "^Import\$")" ] || fail "opening the interchange file told of lost data"
quitProgram

# The original and the copy, mode by mode.
show() { "$DOCSHOW" "$1" "$2" 2>&1 || echo "docshow $1 $2 failed"; }
status=0
same() {
    if [ "$2" != "$3" ]; then
        echo "FAIL: docshow $1 differs"
        printf '%s\n' "$2" > "$WORK/original.txt"
        printf '%s\n' "$3" > "$WORK/back.txt"
        diff "$WORK/original.txt" "$WORK/back.txt"
        status=1
    fi
}
for mode in text styles margins numbering; do
    same "$mode" "$(show $mode sample.syb)" "$(show $mode back.syb)"
done
# The first page's lines as laid out: the header's and footer's, then the
# text's down to the page break, each with its baseline, first letter and
# bullet. The dated line's letters start elsewhere: its date comes back
# as "%D" (below), which docshow's layout sets to another width.
firstPage() { sed -n '1,7p' | awk 'NR == 7 { $2 = "_" } { print }'; }
same lines "$(show lines sample.syb | firstPage)" "$(show lines back.syb | firstPage)"
# The second page's: the table's cells row by row, each beside the other
# cells of its row, and the paragraph after the table below it.
secondPage() { sed -n '8,$p'; }
same lines "$(show lines sample.syb | secondPage)" "$(show lines back.syb | secondPage)"
# Rows stacked, not laid over each other: the second row is lower.
show lines sample.syb | secondPage | awk 'NR == 2 { first = $1 } NR == 4 { second = $1 } END { exit !(second > first) }' ||
    { echo "FAIL: the sample's table rows are not one below the other"; status=1; }
# A paragraph after one of its own named style comes back with the space
# laid out above it (its space between) as its space before: the lines
# show that it stays where it was.
noBefore() { awk '{ $3 = "_"; print }'; }
same paragraphs "$(show paragraphs sample.syb | noBefore)" "$(show paragraphs back.syb | noBefore)"
# A date's day element comes back as "%D" (a limit of the format's reader).
same tokens "$(show tokens sample.syb)" "$(show tokens back.syb | sed '/^date /s/%D/%d/g')"
[ "$status" = 0 ] || { cat "$WORK/app.log" "$WORK/app2.log"; exit 1; }
echo "PASS"
