#!/bin/sh
# Clicks on the text of table cells, as a person makes them, in a virtual X
# server: tesseract finds a word on the screen, xdotool clicks just inside
# its first letter and types; Ctrl+S saves, python-docx reads where the
# typed words went and LibreOffice must convert the saved file.
#
#   1. A weekly schedule whose weeks are cells merged down over four rows,
#      running over two pages (schedule.docx): a click on "Domain" of
#      week 1 types there, and the view stays where it was.
#   2. An ODT table with a cell spanning two rows and two columns
#      (spans.odt): a click on the first of its three lines types there
#      (or one line above the second and third where tesseract misses it).
#   3. A Russian document (cyrillic.docx): the wheel scrolls its table into
#      view, a click before the word "Omega" in a cell, and a few words
#      typed: they all go there, in one piece.
#   4. The schedule printed from the ribbon's application menu: the view
#      must show the page as before (tesseract reads its first line whole)
#      and a click on "Weekly" must type into that line; the printed PDF
#      holds the text.
#
#   sh CheckCellClicks.sh PROGRAM DATADIR WORKDIR
#   (DATADIR: Tests/data/editor with the three documents)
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
for f in schedule.docx spans.odt cyrillic.docx; do cp "$DATA/$f" "$WORK/$f" || exit 1; done

# Clicks just inside the first letter of the first word WORD read on the
# screen (below the ribbon).
click_word() {
  read_words
  W=$(awk -v w="$1" '$5 == w && $2 > 150 { print; exit }' "$WORK/words.txt")
  [ -n "$W" ] || fail "tesseract did not find \"$1\" on the screen: $(awk '{ printf "%s ", $5 }' "$WORK/words.txt")"
  set -- $W
  xdotool mousemove $(( $1 + 1 )) $(( ($2 + $4) / 2 )) click 1
  sleep 0.3
}

# Clicks just inside the first letter of the line that reads WORD NEXT.
# Tesseract reads a table's first row of text poorly against the cell
# borders: when it missed that line, the click goes one line spacing above
# the next two lines that start with WORD (the distance between them).
click_line_of() {
  read_words
  W=$(awk -v w="$1" -v n="$2" '
    { x[NR] = $1; t[NR] = $2; b[NR] = $4; s[NR] = $5 }
    END {
      for (i = 1; i < NR; i++)
        if (s[i] == w && s[i + 1] == n && t[i] > 150) { print x[i], int((t[i] + b[i]) / 2); exit }
      k = 0
      for (i = 1; i <= NR; i++)
        if (s[i] == w && t[i] > 150) { k++; if (k == 1) f = i; else { print x[f], int((t[f] + b[f]) / 2) - (t[i] - t[f]); exit } }
    }' "$WORK/words.txt")
  [ -n "$W" ] || fail "tesseract did not find \"$1 $2\" nor two lines starting with \"$1\": $(awk '{ printf "%s ", $5 }' "$WORK/words.txt")"
  set -- $W
  xdotool mousemove $(( $1 + 1 )) $2 click 1
  sleep 0.3
}

# The words read on the screen, in one line, once the window has taken
# what was typed (X input is queued).
screen_text() {
  sleep 1.5
  read_words
  awk '{ printf "%s ", $5 }' "$WORK/words.txt"
}

# The saved DOCX read by python-docx: every cell's text, one per line
# ("r,c: text" with the paragraphs joined by "|"), after the body's
# paragraphs; LibreOffice must convert it too.
read_docx() {
  /usr/bin/python3 - "$1" <<'EOF' || fail "python-docx cannot read $1"
import sys, docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print("p: " + p.text)
for t in d.tables:
    for r, row in enumerate(t.rows):
        for c, cell in enumerate(row.cells):
            print("%d,%d: %s" % (r, c, "|".join(p.text for p in cell.paragraphs)))
EOF
  rm -rf "$WORK/lo"
  soffice -env:UserInstallation="file://$WORK/lo-profile" --headless --convert-to pdf --outdir "$WORK/lo" "$1" \
    >/dev/null 2>&1 || fail "LibreOffice cannot convert $1"
  [ -s "$WORK/lo/$(basename "$1" .docx).pdf" ] || fail "LibreOffice made no PDF of $1"
}

# ---- 1. The schedule: a click on week 1's second topic, whose cell holds
# a second paragraph.
start_demo "$WORK/schedule.docx" "$WORK/schedule-saved.docx" --exit-after 150000
click_word Domain
xdotool type --delay 30 'Alpha '
TEXT=$(screen_text)
case "$TEXT" in
  *"Alpha Domain and Range"*) ;;
  *) fail "the view does not show the typed word before \"Domain\": $TEXT" ;;
esac
save_to "$WORK/schedule-saved.docx"
read_docx "$WORK/schedule-saved.docx" > "$WORK/schedule.txt"
expect_line "$WORK/schedule.txt" "2,2: Alpha Domain and Range|Homework set 2"
end_by_exit

# ---- 2. The ODT table: the first line of the spanning cell.
start_demo "$WORK/spans.odt" "$WORK/spans-saved.docx" --exit-after 120000
click_line_of Span first
xdotool type --delay 30 'Alpha '
save_to "$WORK/spans-saved.docx"
read_docx "$WORK/spans-saved.docx" > "$WORK/spans.txt"
grep -qF ": Alpha Span first line|Span second line|Span third line" "$WORK/spans.txt" ||
  fail "the spanning cell was saved as: $(cat "$WORK/spans.txt")"
end_by_exit

# ---- 3. The Russian document: wheel, click, type.
start_demo "$WORK/cyrillic.docx" "$WORK/cyrillic-saved.docx" --exit-after 120000
xdotool mousemove 500 450
for i in $(seq 1 28); do xdotool click 5; sleep 0.05; done
sleep 0.5
click_word Omega
xdotool type --delay 30 'Bravo cell words '
save_to "$WORK/cyrillic-saved.docx"
read_docx "$WORK/cyrillic-saved.docx" > "$WORK/cyrillic.txt"
expect_line "$WORK/cyrillic.txt" "2,1: Оплата не позднее Bravo cell words Omega пятого числа месяца"
end_by_exit

# ---- 4. Print, then look and click (the PDF goes beside the save path).
rm -f "$WORK/printing-printed.pdf"
start_demo "$WORK/schedule.docx" "$WORK/printing.docx" --exit-after 150000
click_named tab:File
click_named appmenu:Print
for i in $(seq 1 300); do
  [ -s "$WORK/printing-printed.pdf" ] && break
  sleep 0.05
done
[ -s "$WORK/printing-printed.pdf" ] || fail "File > Print wrote no PDF"
sleep 0.5
case "$(pdftotext "$WORK/printing-printed.pdf" - 2>/dev/null | tr -s ' \n' ' ')" in
  *"Weekly schedule of the algebra course"*) ;;
  *) fail "the printed PDF lacks the first line" ;;
esac
TEXT=$(screen_text)
case "$TEXT" in
  *"Weekly schedule of the algebra course"*"Functional Notation"*) ;;
  *) fail "after printing, the view does not show the page as laid out for the screen: $TEXT" ;;
esac
click_word Weekly
xdotool type --delay 30 'Zulu '
save_to "$WORK/printing.docx"
read_docx "$WORK/printing.docx" > "$WORK/printed.txt"
expect_line "$WORK/printed.txt" "p: Zulu Weekly schedule of the algebra course"
end_by_exit
echo "qelwriter: clicks in merged and spanned cells, after the wheel and after printing, type where they land"
