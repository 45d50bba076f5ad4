#!/bin/sh
# A new document written and saved as a person does it, in a virtual X
# server with X input (xdotool): text typed into the empty document of
# `qelwriter` without a file, a 3 x 2 table through Insert > Table (the
# numbers typed into the dialog), then Save (Ctrl+S), which asks for a name
# in the save dialog (typed, Return): python-docx must read the typed text
# and the table in the saved DOCX. Text typed into the table and the Save
# action of the application menu (no dialog now) must update the same
# file; File > Open with a typed name must load another document, which
# tesseract reads in the window. The program must end cleanly.
#
#   sh CheckTypeAndSave.sh PROGRAM OTHER.docx WORKDIR
set -u
. "$(dirname "$0")/XSession.sh"

if [ "${1:-}" != "--inner" ]; then
  need_tools "xvfb, xauth, xdotool, imagemagick and tesseract-ocr" Xvfb xauth xdotool convert tesseract
  need_python_docx
  in_x_server "$0" "$@"
fi
shift
export OMP_THREAD_LIMIT=1
PROGRAM=$1
OTHER=$2
WORK=$3
mkdir -p "$WORK"
LAYOUT="$WORK/layout.txt"
SAVED="$WORK/typed.docx"
rm -f "$SAVED" "$WORK/opened.png"
# The other document is opened from its own folder name, typed.
cp "$OTHER" "$WORK/other.docx" || exit 1

# Started in the work folder: the save dialog lists it first.
case "$PROGRAM" in /*) ;; *) PROGRAM="$(pwd)/$PROGRAM" ;; esac
cd "$WORK" || exit 1
WORK=$(pwd)
LAYOUT="$WORK/layout.txt"
SAVED="$WORK/typed.docx"
start_demo --exit-after 120000

# ---- Typing into the empty document (the pointer over the page: no window
# manager, keys go to the window under it).
xdotool mousemove 500 420
xdotool type --delay 20 'Typed in a new document'
xdotool key Return

# ---- Insert > Table (its letter): the columns typed where the dialog
# puts the caret, the rows into the field clicked.
mark
click_named menu:Insert
xdotool key t
wait_line form:frmInsertTable
xdotool key ctrl+a
xdotool type 3
click_named control:frmInsertTable.edRows
xdotool key ctrl+a
xdotool type 2
click_named button:frmInsertTable.OK
wait_line closed:frmInsertTable

# ---- Ctrl+S asks for a name: typed, Return.
save_named typed "$SAVED"

read_back() {
  /usr/bin/python3 - "$SAVED" <<'EOF'
import sys, docx
d = docx.Document(sys.argv[1])
print("|".join(p.text for p in d.paragraphs if p.text))
for t in d.tables:
    print("table %dx%d: %s" % (len(t.columns), len(t.rows), t.cell(0, 0).text))
EOF
}
GOT=$(read_back) || fail "python-docx cannot read the saved file"
case "$GOT" in
  "Typed in a new document"*) ;;
  *) fail "the saved text is: $GOT" ;;
esac
case "$GOT" in
  *"table 3x2"*) ;;
  *) fail "no 3 x 2 table in the saved file: $GOT" ;;
esac

# ---- More text, into the table's first cell where the caret is; the
# application menu's Save writes the same file.
xdotool mousemove 500 420
xdotool type --delay 20 'saved again'
touch "$WORK/mark"
sleep 0.05
click_named tab:File
click_named appmenu:Save
wait_saved "$SAVED"
GOT=$(read_back) || fail "python-docx cannot read the saved file"
case "$GOT" in
  "Typed in a new document"*"table 3x2: saved again"*) ;;
  *) fail "saved again, the text is: $GOT" ;;
esac
[ -e "$WORK/typed.docx.docx" ] && fail "Save wrote a second file"

# ---- File > Open with the other document's name typed.
mark
click_named menu:File
xdotool key o
wait_line form:QELOpenDialog
xdotool key ctrl+a
xdotool type other.docx
xdotool key Return
wait_line closed:QELOpenDialog
sleep 1
convert x:root -crop 1000x600+0+0 +repage -colorspace Gray -resize 200% "$WORK/opened.png" 2>/dev/null ||
  fail "no screenshot"
TEXT=$(tesseract "$WORK/opened.png" stdout 2>/dev/null | tr -s ' \n' ' ')
case "$TEXT" in
  *"Video provides a powerful way"*) ;;
  *) fail "tesseract did not read the opened document: $TEXT" ;;
esac

end_by_exit
echo "qelwriter: typed text and a table saved through the save dialog, saved again, another file opened"
