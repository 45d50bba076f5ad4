#!/bin/sh
# Clicks below a table and a click before printing, as a person makes them,
# in a virtual X server: xdotool clicks and types, tesseract reads the
# screen, python-docx reads the saved file and LibreOffice must convert it.
#
#   1. A new document: a sentence, Insert > Table 3 x 3 (the dialog), the
#      nine cells filled (Tab between them), then a click 12 pixels below
#      the table's bottom line and "Charlie" typed: the paragraph
#      after the table must hold it, the sentence above stay whole.
#   2. The schedule (schedule.docx) scrolled with the wheel, a click on a
#      word in the lower half of the window, then File > Print: the view
#      must not move (the word stays at its height on the screen), and the
#      word typed then goes where the click put the caret.
#
#   sh CheckBelowTablesAndPrint.sh PROGRAM DATADIR WORKDIR
#   (DATADIR: Tests/data/editor with schedule.docx)
set -u
. "$(dirname "$0")/XSession.sh"

if [ "${1:-}" != "--inner" ]; then
  need_tools "xvfb, xauth, xdotool, imagemagick, tesseract-ocr, poppler-utils and libreoffice-writer-nogui" \
    Xvfb xauth xdotool convert tesseract pdftotext soffice
  need_python_docx
  in_x_server "$0" "$@"
fi
shift
export OMP_THREAD_LIMIT=1
DATA=$2
work_in "$1" "$3"
cp "$DATA/schedule.docx" "$WORK/schedule.docx" || exit 1
/usr/bin/python3 -c 'import docx, sys; docx.Document().save(sys.argv[1])' "$WORK/empty.docx" ||
  fail "python-docx cannot write an empty document"

# The body's paragraphs of a saved DOCX as python-docx reads them ("p: "
# lines, then "t: " for each table's cells); LibreOffice must convert it.
read_docx() {
  /usr/bin/python3 - "$1" <<'EOF2' || fail "python-docx cannot read $1"
import sys, docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print("p: " + p.text)
for t in d.tables:
    print("t: " + "|".join(c.text for row in t.rows for c in row.cells))
EOF2
  rm -rf "$WORK/lo"
  soffice -env:UserInstallation="file://$WORK/lo-profile" --headless --convert-to txt:Text --outdir "$WORK/lo" "$1" \
    >/dev/null 2>&1 || fail "LibreOffice cannot convert $1"
  [ -s "$WORK/lo/$(basename "$1" .docx).txt" ] || fail "LibreOffice made no text of $1"
}

# ---- 1. Below a table inserted at the end of the text.
start_demo "$WORK/empty.docx" "$WORK/below.docx" --exit-after 150000
xdotool mousemove 500 300 click 1
sleep 0.3
xdotool type --delay 20 'The table below lists the species.'
mark
click_named menu:Insert
xdotool key t
wait_line form:frmInsertTable
xdotool key ctrl+a
xdotool type 3
click_named control:frmInsertTable.edRows
xdotool key ctrl+a
xdotool type 3
click_named button:frmInsertTable.OK
wait_line closed:frmInsertTable
sleep 0.3
FIRST=1
for w in Ant Bee Cat Dog Eel Fox Gnu Hen Ibis; do
  [ "$FIRST" = 1 ] || xdotool key Tab
  FIRST=0
  xdotool type --delay 20 "$w"
done
sleep 1.5
# The table's bottom line: the lowest dark pixel of the screen's column at
# x 350 (inside the first column, right of its words) between the ribbon
# and the foot of the view (the status bar below shows a path).
convert x:root -crop 1x460+350+180 +repage -colorspace Gray -depth 8 txt:- 2>/dev/null > "$WORK/column.txt" ||
  fail "no screenshot"
# Lines "0,Y: (V,V,V)  #..": Y and the grey value V.
BOTTOM=$(awk -F '[,:()]+' 'NR > 1 && $4 + 0 < 100 { y = $2 } END { if (y != "") print y + 180 }' "$WORK/column.txt")
[ -n "$BOTTOM" ] || fail "no table line on the screen"
xdotool mousemove 300 $(( BOTTOM + 12 )) click 1
sleep 0.3
xdotool type --delay 30 'Charlie'
save_to "$WORK/below.docx"
read_docx "$WORK/below.docx" > "$WORK/below.txt"
expect_line "$WORK/below.txt" "p: The table below lists the species."
expect_line "$WORK/below.txt" "p: Charlie"
expect_line "$WORK/below.txt" "t: Ant|Bee|Cat|Dog|Eel|Fox|Gnu|Hen|Ibis"
grep -q "Charlie" "$WORK/lo/below.txt" || fail "LibreOffice does not read the typed word"
end_by_exit

# ---- 2. Print with the caret low in the window.
rm -f "$WORK/printing-printed.pdf"
start_demo "$WORK/schedule.docx" "$WORK/printing.docx" --exit-after 150000
xdotool mousemove 500 450
for i in $(seq 1 6); do xdotool click 5; sleep 0.05; done
sleep 1
read_words
# A word of letters only, read once on the screen, in the lower half of
# the window (a topic of the schedule).
W=$(awk '{ n[$5]++; l[NR] = $0; w[NR] = $5; t[NR] = $2; b[NR] = $4 }
         END { for (i = 1; i <= NR; i++)
                 if (n[w[i]] == 1 && t[i] > 450 && b[i] < 700 && w[i] ~ /^[A-Z][a-z][a-z][a-z]+$/) { print l[i]; exit } }' \
      "$WORK/words.txt")
[ -n "$W" ] || fail "no word in the lower half of the window: $(awk '{ printf "%s ", $5 }' "$WORK/words.txt")"
cp "$WORK/screen.png" "$WORK/before-print.png"
set -- $W
WORD=$5
X=$1
Y=$2
BOTTOMY=$4
xdotool mousemove $(( $1 + 1 )) $(( ($2 + $4) / 2 )) click 1
sleep 0.3
click_named tab:File
click_named appmenu:Print
for i in $(seq 1 300); do
  [ -s "$WORK/printing-printed.pdf" ] && break
  sleep 0.05
done
[ -s "$WORK/printing-printed.pdf" ] || fail "File > Print wrote no PDF"
sleep 1.5
read_words
# Of the words read the same at the same x, the one nearest to where it
# was.
AFTER=$(awk -v w="$WORD" -v x="$X" -v y="$Y" '$5 == w && $1 - x < 4 && x - $1 < 4 {
          d = $2 > y ? $2 - y : y - $2; if (best == "" || d < bd) { best = $2; bd = d } }
        END { if (best != "") print best }' "$WORK/words.txt")
[ -n "$AFTER" ] || fail "after printing, \"$WORD\" is no longer at x $X: $(awk '{ printf "%s ", $5 }' "$WORK/words.txt")"
[ $(( AFTER - Y )) -le 3 ] && [ $(( Y - AFTER )) -le 3 ] ||
  fail "after printing, the view moved: \"$WORD\" went from y $Y to y $AFTER"
# The keys to the page again: a click where the caret already is.
xdotool mousemove $(( X + 1 )) $(( (Y + BOTTOMY) / 2 )) click 1
sleep 0.3
xdotool type --delay 30 'Zulu '
save_to "$WORK/printing.docx"
read_docx "$WORK/printing.docx" > "$WORK/printed.txt"
grep -q "Zulu $WORD" "$WORK/printed.txt" || fail "\"Zulu \" is not before \"$WORD\": $(cat "$WORK/printed.txt")"
end_by_exit
echo "qelwriter: a click below a new table types after it, and printing leaves the view where it was"
