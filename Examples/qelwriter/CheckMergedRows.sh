#!/bin/sh
# A report with a column merged down over a page edge and a table row that
# runs over several pages (report.docx), worked in a virtual X server with
# X input (xdotool) as a person does it; tesseract finds the words on the
# screen, python-docx reads where the typed letters went in the saved file
# and LibreOffice must convert it.
#
#   1. Keys: a click on "Harbour" (the merged cell), Tab three times to the
#      row's last cell, Tab once more and "T": the letter goes before
#      "Depth 2", never into the merge's covered cell of that row.
#   2. A click on the merged column's part on the second page, beside its
#      last row ("Depth 14"), and "MCA": the letters go into the merged
#      cell, not into the next column.
#   3. A click on "Calm", the short cell of a row whose long neighbour runs
#      over three pages, and "Zed ": the view stays (tesseract reads "Zed
#      Calm" on the screen) and the letters stand before "Calm".
#
#   sh CheckMergedRows.sh PROGRAM DATADIR WORKDIR
#   (DATADIR: Tests/data/editor with report.docx)
set -u
. "$(dirname "$0")/XSession.sh"

if [ "${1:-}" != "--inner" ]; then
  need_tools "xvfb, xauth, xdotool, imagemagick, tesseract-ocr and libreoffice-writer-nogui" \
    Xvfb xauth xdotool convert tesseract soffice
  need_python_docx
  in_x_server "$0" "$@"
fi
shift
export OMP_THREAD_LIMIT=1
DATA=$2
work_in "$1" "$3"
cp "$DATA/report.docx" "$WORK/report.docx" || exit 1
SAVED="$WORK/report-saved.docx"
rm -rf "$SAVED" "$WORK/lo"

# The line of words.txt for the first word WORD read below the ribbon.
word_at() {
  awk -v w="$1" '$5 == w && $2 > 150 && $4 < 700 { print; exit }' "$WORK/words.txt"
}
# The wheel, six notches (150 pixels) at a time, until tesseract reads
# WORD.
wheel_to() {
  xdotool mousemove 500 450
  for i in $(seq 1 30); do
    read_words
    [ -n "$(word_at "$1")" ] && return 0
    for k in $(seq 1 6); do xdotool click 5; sleep 0.02; done
    sleep 0.3
  done
  fail "the wheel did not bring \"$1\" into view"
}
screen_text() {
  sleep 1.5
  read_words
  awk '{ printf "%s ", $5 }' "$WORK/words.txt"
}

start_demo "$WORK/report.docx" "$SAVED" --exit-after 180000

# ---- 1. Into the merged cell, then Tab along its first row and on.
wheel_to Harbour
set -- $(word_at Harbour)
xdotool mousemove $(( $1 + 1 )) $(( ($2 + $4) / 2 )) click 1
sleep 0.3
xdotool key End Tab Tab Tab Tab
xdotool type --delay 30 'T'

# ---- 2. The merged column beside the last "Depth" line read above the
# paragraph after the table, on the second page.
wheel_to Between
D=$(awk '$5 == "Between" && $2 > 150 { print d; exit } $5 ~ /^Dep/ && $2 > 150 { d = $0 }' "$WORK/words.txt")
[ -n "$D" ] || fail "tesseract read no \"Depth\" line above \"Between\": $(awk '{ printf "%s ", $5 }' "$WORK/words.txt")"
set -- $D
xdotool mousemove $(( $1 - 60 )) $(( ($2 + $4) / 2 )) click 1
sleep 0.3
xdotool type --delay 30 'MCA'

# ---- 3. The short cell beside the long one.
wheel_to Calm
set -- $(word_at Calm)
xdotool mousemove $(( $1 + 1 )) $(( ($2 + $4) / 2 )) click 1
sleep 0.3
xdotool type --delay 30 'Zed '
TEXT=$(screen_text)
case "$TEXT" in
  *"Zed Calm"*) ;;
  *) fail "the view does not show the typed word before \"Calm\": $TEXT" ;;
esac

save_to "$SAVED"

# What python-docx reads: each table cell "t,r,c: text" (a merge's cells
# read as its first cell); and the text of the cells a vertical merge
# covers below its first one, which no reader shows.
/usr/bin/python3 - "$SAVED" > "$WORK/cells.txt" <<'EOF' || fail "python-docx cannot read the saved file"
import sys, zipfile, re, docx
d = docx.Document(sys.argv[1])
for t, table in enumerate(d.tables):
    for r, row in enumerate(table.rows):
        for c, cell in enumerate(row.cells):
            print("%d,%d,%d: %s" % (t, r, c, "|".join(p.text for p in cell.paragraphs)))
xml = zipfile.ZipFile(sys.argv[1]).read("word/document.xml").decode("utf-8")
covered = ""
for tc in re.findall(r"<w:tc>.*?</w:tc>", xml, re.S):
    if re.search(r"<w:vMerge(?![^>]*w:val=\"restart\")[^>]*/>", tc):
        covered += "".join(re.findall(r"<w:t[^>]*>([^<]*)</w:t>", tc))
print("covered: " + covered)
EOF
expect_line "$WORK/cells.txt" "0,2,1: TDepth 2"
expect_line "$WORK/cells.txt" "covered: "
grep -q '^0,1,0: Harbour.*MCA' "$WORK/cells.txt" || fail "MCA is not in the merged cell: $(grep '^0,[0-9]*,0:' "$WORK/cells.txt" | head -n 3)"
grep -q '^0,[0-9]*,[123]:.*MCA' "$WORK/cells.txt" && fail "MCA went into another column: $(grep MCA "$WORK/cells.txt")"
expect_line "$WORK/cells.txt" "1,1,2: Zed Calm"

soffice -env:UserInstallation="file://$WORK/lo-profile" --headless --convert-to "txt:Text (encoded):UTF8" \
  --outdir "$WORK/lo" "$SAVED" >/dev/null 2>&1 || fail "LibreOffice cannot convert the saved file"
for w in TDepth MCA 'Zed Calm'; do
  grep -qF "$w" "$WORK/lo/report-saved.txt" || fail "LibreOffice does not read \"$w\""
done

end_by_exit
echo "qelwriter: Tab passed the merge's covered cell, a click on its part on the next page typed into it, a click in a row across pages typed where clicked with the view kept"
