#!/bin/sh
# Undo of a tracked deletion in the qelwriter window, with X input
# (xdotool) under a virtual X server: a document made by python-docx is
# opened, Review > Track Changes switched on, the word "Quay" (found by
# tesseract) double-clicked and deleted, Ctrl+Z pressed, the file saved
# with Ctrl+S. python-docx must read the text exactly as it was ("Quay"
# once, nothing missing), the document part must hold no change (no
# w:ins, w:del or w:delText), and LibreOffice must read the same text.
#
#   sh CheckTrackedUndo.sh PROGRAM WORKDIR
set -u
. "$(dirname "$0")/../../../Examples/qelwriter/XSession.sh"

if [ "${1:-}" != "--inner" ]; then
  need_tools "xvfb, xauth, xdotool, imagemagick, tesseract-ocr and libreoffice-writer" \
    Xvfb xauth xdotool convert tesseract soffice
  need_python_docx
  in_x_server "$0" "$@"
fi
shift
export OMP_THREAD_LIMIT=1
work_in "$1" "$2"
INPUT="$WORK/quay.docx"
SAVED="$WORK/undone.docx"
rm -rf "$INPUT" "$SAVED" "$WORK/lo" "$WORK/mark"

FIRST="Quay Lane runs down to the harbour wall."
SECOND="The ferry leaves at noon."
/usr/bin/python3 - "$INPUT" "$FIRST" "$SECOND" <<'EOF' || fail "python-docx did not write the input"
import sys, docx
from docx.shared import Pt
d = docx.Document()
d.styles["Normal"].font.name = "Liberation Sans"
d.styles["Normal"].font.size = Pt(20)
for text in sys.argv[2:]:
    d.add_paragraph(text)
d.save(sys.argv[1])
EOF

start_demo "$INPUT" "$SAVED" --exit-after 90000
sleep 0.5

# Review > Track Changes, by the menu's letter.
click_named menu:Review
xdotool key t
sleep 0.3

read_words
BOX=$(awk '$5 == "Quay" && $2 > 150 { print $1, $2, $3, $4; exit }' "$WORK/words.txt")
[ -n "$BOX" ] || fail "tesseract found no \"Quay\" on the page: $(tr '\n' ' ' < "$WORK/words.txt")"
set -- $BOX
xdotool mousemove $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 )) click --repeat 2 --delay 80 1
sleep 0.3
xdotool key Delete
sleep 0.3
xdotool key ctrl+z
sleep 0.3
save_to "$SAVED"

JUDGE='
import sys
want = sys.argv[1:]
lines = [l for l in sys.stdin.read().lstrip("\ufeff").splitlines() if l.strip()]
if lines != want:
    sys.exit("the text after undo is %r, not %r" % (lines, want))
print(" | ".join(lines))
'
GOT=$(/usr/bin/python3 -c 'import sys, docx; print("\n".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))' "$SAVED" |
  /usr/bin/python3 -c "$JUDGE" "$FIRST" "$SECOND") || fail "python-docx: $GOT"
MARKS=$(/usr/bin/python3 -c '
import sys, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("word/document.xml").decode("utf-8")
print(" ".join(t for t in ("<w:ins ", "<w:del ", "<w:delText") if t in xml))' "$SAVED") || fail "no document part"
[ -z "$MARKS" ] || fail "the undone deletion left tracked changes in the file: $MARKS"

soffice "-env:UserInstallation=file://$WORK/lo-profile" --headless --convert-to "txt:Text (encoded):UTF8" \
  --outdir "$WORK/lo" "$SAVED" >/dev/null 2>&1 || fail "LibreOffice did not convert the saved file"
LO=$(/usr/bin/python3 -c "$JUDGE" "$FIRST" "$SECOND" < "$WORK/lo/undone.txt") || fail "LibreOffice: $LO"

end_by_exit
echo "qelwriter: a tracked deletion undone leaves the text as it was: $GOT"
