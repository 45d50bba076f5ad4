#!/bin/sh
# Every dialog of the demo, opened as a person opens it, in one virtual X
# server. First, each of the 71 actions of the action list must be run by
# a ribbon button, a dialog launcher, an application-menu row or a menu
# item (the layout the demo writes says which). Then each dialog is
# reached through its ribbon button, a group's dialog launcher, the
# application menu or the menu bar (X input through xdotool), must show in
# a window of its own where tesseract reads one of its words in a
# screenshot (kept as WORKDIR/dialog-NAME.png), and is closed with its OK,
# Cancel or Close button, or with Escape or Return.
# On the way: sub-dialogs (a style's properties, the hyperlink dialog's
# file chooser, an error message box, the preview's print dialog), "Use
# wildcards" answered in the find dialog's own message line, and Print
# writing a PDF that pdftotext reads. The program must end cleanly.
#
#   sh CheckDialogs.sh PROGRAM INPUT.docx WORKDIR
set -u
. "$(dirname "$0")/XSession.sh"

if [ "${1:-}" != "--inner" ]; then
  need_tools "xvfb, xauth, xdotool, imagemagick, tesseract-ocr and poppler-utils" \
    Xvfb xauth xdotool convert tesseract pdftotext
  in_x_server "$0" "$@"
fi
shift
# Tesseract's threads crawl on a busy machine; one thread is quick.
export OMP_THREAD_LIMIT=1
PROGRAM=$1
INPUT=$2
WORK=$3
mkdir -p "$WORK"
LAYOUT="$WORK/layout.txt"
DOC="$WORK/document.docx"
rm -f "$WORK"/dialog-*.png "$WORK/document-printed.pdf"
cp "$INPUT" "$DOC" || exit 1

start_demo "$DOC" --exit-after 300000

# Every action of the list is on the ribbon (a button, a group's dialog
# launcher or the application menu) or in a menu.
UNBOUND=$(awk '
  { split($1, p, ":") }
  p[1] == "action" { n++; want[p[2]] = 1 }
  p[1] == "button" || p[1] == "content" || p[1] == "appaction" || p[1] == "menuaction" { have[p[2]] = 1 }
  END { for (a in want) if (!(a in have)) printf " %s", a; if (n != 71) printf " (%d actions, not 71)", n }' "$LAYOUT")
[ -z "$UNBOUND" ] || fail "no ribbon button or menu item runs:$UNBOUND"

# A ribbon item (button:, split:, content:) on its tab (clicked first
# when another tab shows).
TAB=Home
ribbon() {
  NAME=$1
  R=$(rect "$NAME") || fail "$NAME is not in the layout"
  set -- $R
  if [ -n "${5:-}" ] && [ "$5" != "$TAB" ]; then
    click_named "tab:$5"
    TAB=$5
  fi
  click_named "$NAME"
}
# The window FORM shows: its picture is kept (WORKDIR/dialog-FORM.png, a
# repeat numbered), and tesseract must read one of the words (case
# ignored) in it. Grey button faces and frames confuse the reader, who gets
# black text on white, two and a half times the size. The pictures are
# read together at the end (check_reads: one start of the reader for
# all), as sparse text and then, where that missed, as a page.
N=0
SUFFIX=""
shown() {
  FORM=$1
  shift
  wait_line "form:$FORM"
  GEOMETRY=$(awk -v n="form:$FORM" '$1 == n { g = ($4 - $2) "x" ($5 - $3) "+" $2 "+" $3 } END { print g }' "$LAYOUT")
  N=$(( N + 1 ))
  SHOT="$WORK/dialog-$FORM$SUFFIX.png"
  [ -e "$SHOT" ] && SHOT="$WORK/dialog-$FORM$SUFFIX-$N.png"
  SUFFIX=""
  convert x:root -crop "$GEOMETRY" +repage -write "$SHOT" \
    -colorspace Gray -resize 250% -threshold 60% "$WORK/ocr-$N.png" 2>/dev/null || fail "no screenshot of $FORM"
  printf '%s\n' "$FORM" "$@" > "$WORK/ocr-$N.want"
  SHOWN="$SHOWN $FORM"
}
# Whether the reading of picture K found one of its words.
read_ok() {
  awk 'NR == FNR { if (FNR > 1) want[tolower($0)] = 1; next }
       { text = text " " tolower($0) }
       END { for (w in want) if (index(text, w)) exit 0; exit 1 }' "$WORK/ocr-$1.want" "$WORK/ocr-$1.txt"
}
# Reads the pictures K... in one run (page segmentation mode PSM) and
# appends each one's text to WORKDIR/ocr-K.txt.
read_pictures() {
  PSM=$1
  shift
  for k in "$@"; do echo "$WORK/ocr-$k.png"; done > "$WORK/ocr-list.txt"
  tesseract "$WORK/ocr-list.txt" stdout --psm "$PSM" -c tessedit_do_invert=0 2>/dev/null |
    awk -v list="$*" -v dir="$WORK" 'BEGIN { n = split(list, k, " "); RS = "\f" }
      NR <= n { printf "%s\n", $0 >> (dir "/ocr-" k[NR] ".txt") }'
}
check_reads() {
  ALL=$(seq 1 "$N" | tr '\n' ' ')
  for k in $ALL; do : > "$WORK/ocr-$k.txt"; done
  read_pictures 11 $ALL
  MISSED=""
  for k in $ALL; do read_ok "$k" || MISSED="$MISSED $k"; done
  [ -n "$MISSED" ] && read_pictures 3 $MISSED
  BAD=""
  for k in $MISSED; do
    read_ok "$k" || BAD="$BAD
  $(head -n 1 "$WORK/ocr-$k.want") (one of: $(tail -n +2 "$WORK/ocr-$k.want" | tr '\n' ',')): $(tr -s ' \n' ' ' < "$WORK/ocr-$k.txt")"
  done
  [ -z "$BAD" ] || fail "tesseract did not read the words of these dialogs:$BAD"
  rm -f "$WORK"/ocr-*
}
# Closes FORM with its button CAPTION (or a key: key:Escape) and waits
# until its window is gone.
close_with() {
  mark
  case "$2" in
    key:*) xdotool key "${2#key:}" ;;
    *) click_named "button:$1.$2" ;;
  esac
  wait_line "closed:$1"
}
SHOWN=""
rm -f "$WORK"/ocr-*

# ---- Review: the spell checker stops at an unknown word typed at the start.
xdotool mousemove 500 420
xdotool type --delay 20 'Qzxwvq '
xdotool key ctrl+Home
mark; ribbon button:ActionSpellCheck
shown frmSpellCheck Suggestions "Not found"
close_with frmSpellCheck Cancel
mark; ribbon button:ActionEncrypt
shown frmTextInput Password Encryption
close_with frmTextInput key:Escape
mark; ribbon button:ActionRevReviewingPane
shown frmQELRevisionPane Reload Accept
close_with frmQELRevisionPane Close

# ---- Home: the font and paragraph dialog launchers, the colours, the rest.
mark; ribbon content:ActionFontProps
shown frmSelectFont Underline Style
close_with frmSelectFont Cancel
mark; ribbon button:ActionFontColorDialog
shown frmQELColorPicker Automatic
close_with frmQELColorPicker key:Return
mark; ribbon button:ActionParaColorDialog
shown frmQELColorPicker Automatic
close_with frmQELColorPicker Cancel
mark; ribbon button:ActionEditPasteSpecial
shown frmQELPasteSpecial Cancel
close_with frmQELPasteSpecial Cancel
mark; ribbon content:ActionParagraphProps
shown frmQELParaProps Indentation Spacing
close_with frmQELParaProps Cancel
mark; ribbon button:ActionBorders
shown frmQELBorders Presets Shading
close_with frmQELBorders Cancel
mark; ribbon button:ActionTabs
shown frmQELTabs Alignment Leader
close_with frmQELTabs OK
mark; ribbon button:ActionStyles
shown frmQELStyles Normal Close
# A click on the first style enables Edit, which opens its properties.
R=$(rect control:frmQELStyles.lbStyles) || fail "no style list"
set -- $R
xdotool mousemove $(( $1 + 40 )) $(( $2 + 9 )) click 1
mark; click_named button:frmQELStyles.Edit
shown frmQELStyleProps Character Paragraph
close_with frmQELStyleProps Cancel
close_with frmQELStyles Close
mark; ribbon button:ActionFind
shown frmFindReplace Match whole
close_with frmFindReplace Cancel
mark; ribbon button:ActionFindNext
shown frmFindReplace Match whole
close_with frmFindReplace key:Escape
# Replace with "Use wildcards": the dialog says why it does not search.
mark; ribbon button:ActionReplace
wait_line "form:frmFindReplace"
xdotool type --delay 20 'pro*'
click_named button:frmFindReplace.Use_wildcards
click_named button:frmFindReplace.Replace_all
sleep 0.2
SUFFIX=-wildcards
shown frmFindReplace "not supported" Wildcard
close_with frmFindReplace Cancel
kill -0 "$PID" 2>/dev/null || fail "the program ended after a wildcard search"

# ---- Insert.
mark; ribbon button:ActionInsertTable
shown frmInsertTable columns rows
close_with frmInsertTable Cancel
mark; ribbon button:ActionInsertPicture
shown QELOpenDialog Folder "Files of type"
close_with QELOpenDialog Cancel
# The hyperlink dialog: a link to a file (chosen in the list with a key)
# shows the button of its file chooser; OK without a text gives an error
# message box.
mark; ribbon button:ActionHyperlink
shown frmQELHyperlink Address display
click_named control:frmQELHyperlink.cbLinkTo
xdotool key Up Return
mark; click_named control:frmQELHyperlink.btnDlg
shown QELOpenDialog Folder "Files of type"
close_with QELOpenDialog key:Escape
mark; click_named button:frmQELHyperlink.OK
shown QELMessageDialog missing
close_with QELMessageDialog OK
close_with frmQELHyperlink Cancel
mark; ribbon button:ActionBookmarks
shown frmQELBookmarks Bookmark
close_with frmQELBookmarks Close

# ---- Page Layout.
mark; ribbon content:ActionPageSetup
shown frmQELPageSetup Margins Portrait
close_with frmQELPageSetup Cancel

# ---- View: the preview with its print dialog, the structure, the options.
mark; ribbon button:ActionPrintPreview
shown FrmPreview Printer
mark; click_named button:FrmPreview.Printer_setup
shown QELPrintDialog copies pages
close_with QELPrintDialog Cancel
close_with FrmPreview Close
mark; ribbon button:ActionShowDocStructure
shown frmDocStruct rows View
close_with frmDocStruct Close
mark; ribbon button:ActionOptions
shown frmQELOptions dictionary language
close_with frmQELOptions key:Escape

# ---- The menu bar (letters choose) and the application menu.
mark; click_named menu:File; xdotool key o
shown QELOpenDialog Folder "Files of type"
close_with QELOpenDialog Cancel
mark; click_named menu:File; xdotool key a
shown QELSaveDialog "File name" Folder
close_with QELSaveDialog Cancel
mark; click_named menu:Format; xdotool key f
shown frmSelectFont Underline Style
close_with frmSelectFont key:Escape
mark; click_named tab:File; click_named appmenu:Options...
shown frmQELOptions dictionary language
close_with frmQELOptions Cancel

# ---- Print writes a PDF beside the document.
click_named tab:File
click_named appmenu:Print
for i in $(seq 1 200); do
  [ -s "$WORK/document-printed.pdf" ] && break
  sleep 0.05
done
[ -s "$WORK/document-printed.pdf" ] || fail "Print wrote no PDF"
sleep 0.5
pdftotext "$WORK/document-printed.pdf" - 2>/dev/null | tr -s ' \n' ' ' | grep -q "Video provides a powerful way" ||
  fail "the printed PDF does not hold the document's text"

check_reads

# Nothing went wrong on the way: no other message box showed.
N=$(grep -c '^form:QELMessageDialog' "$LAYOUT")
[ "$N" -eq 1 ] || fail "$N message boxes showed (one expected): $(grep -A0 '^control:QELMessageDialog' "$LAYOUT")"

# The typed word is an unsaved change: Exit asks, No drops it.
end_by_exit No
echo "qelwriter dialogs shown and closed:$SHOWN"
