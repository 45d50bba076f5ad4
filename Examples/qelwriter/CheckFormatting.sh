#!/bin/sh
# The demo formatted as a person does it, with X input (xdotool) under a
# virtual X server: drag over the first word of the document (found by
# tesseract in a screenshot), then Bold, Center, the size list -> 14, the
# font list -> "Liberation Serif", the colour split -> the red swatch, and
# the application menu's Save. The saved DOCX must hold w:b, w:jc center,
# w:sz 28, the font and w:color FF0000 on that word (xmllint), and the PDF
# LibreOffice makes of it must use a bold face (pdffonts).
#
#   sh CheckFormatting.sh PROGRAM INPUT.docx WORKDIR
set -u
. "$(dirname "$0")/XSession.sh"

if [ "${1:-}" != "--inner" ]; then
  need_tools "xvfb, xauth, xdotool, imagemagick, tesseract-ocr, unzip, libxml2-utils, libreoffice-writer and poppler-utils" \
    Xvfb xauth xdotool import convert tesseract unzip xmllint soffice pdffonts
  in_x_server "$0" "$@"
fi
shift
export OMP_THREAD_LIMIT=1
PROGRAM=$1
INPUT=$2
WORK=$3
mkdir -p "$WORK"
SAVED="$WORK/formatted.docx"
LAYOUT="$WORK/layout.txt"
rm -f "$SAVED" "$LAYOUT" "$WORK/formatted.pdf" "$WORK"/fmt-*.png

fail() {
  echo "FAIL: $*"
  kill "$PID" 2>/dev/null
  exit 1
}

"$PROGRAM" "$INPUT" "$SAVED" --exit-after 90000 --layout "$LAYOUT" &
PID=$!
for i in $(seq 1 150); do
  [ -s "$LAYOUT" ] && break
  sleep 0.1
done
[ -s "$LAYOUT" ] || fail "no layout written (the window did not show)"
sleep 1

# The centre of a named rectangle of the layout: "X Y".
centre() {
  awk -v n="$1" '$1 == n { printf "%d %d\n", ($2 + $4) / 2, ($3 + $5) / 2; found = 1 } END { exit !found }' "$LAYOUT"
}
field() {
  awk -v n="$1" -v f="$2" '$1 == n { print $f; found = 1 } END { exit !found }' "$LAYOUT"
}
click_named() {
  P=$(centre "$1") || fail "$1 is not in the layout"
  xdotool mousemove $P click 1
  sleep 0.3
}

# ---- The first word, by OCR on a doubled screenshot.
import -window root "$WORK/fmt-1.png" || fail "import"
convert "$WORK/fmt-1.png" -resize 200% "$WORK/fmt-2.png" || fail "convert"
BOX=$(tesseract "$WORK/fmt-2.png" stdout tsv 2>/dev/null |
  awk -F '\t' '$12 == "Video" && $8 > 300 { print int($7 / 2), int($8 / 2), int(($7 + $9) / 2), int(($8 + $10) / 2); exit }')
[ -n "$BOX" ] || fail "tesseract found no \"Video\" in the document"
set -- $BOX
Y=$(( ($2 + $4) / 2 ))
xdotool mousemove $(( $1 - 1 )) $Y mousedown 1
sleep 0.1
xdotool mousemove $(( ($1 + $3) / 2 )) $Y
sleep 0.1
xdotool mousemove $(( $3 + 1 )) $Y mouseup 1
sleep 0.3

# ---- Bold and Center.
click_named button:ActionFontBold
click_named button:ActionParaAlignCenter

# ---- The size list: keys move in it; Return chooses.
click_named button:ActionFontSize
xdotool type --delay 50 14
xdotool key Return
sleep 0.3

# ---- The font list: typing finds the family.
click_named button:ActionFontName
xdotool type --delay 50 'Liberation Serif'
xdotool key Return
sleep 0.3

# ---- The colour picker opens under the split part's button; click the
# first pure red pixel of its panel (a swatch: its middle is 4 pixels on).
click_named split:ActionFontColor
L=$(field button:ActionFontColor 2) || fail "no colour button"
B=$(field button:ActionFontColor 5) || fail "no colour button"
import -window root "$WORK/fmt-3.png" || fail "import"
RED=$(convert "$WORK/fmt-3.png" -crop "260x300+$L+$(( B + 1 ))" +repage txt:- |
  awk -F '[ ,:]+' '/#FF0000/ { print $1, $2; exit }')
[ -n "$RED" ] || fail "no red swatch in the colour picker"
set -- $RED
xdotool mousemove $(( L + $1 + 4 )) $(( B + 1 + $2 + 4 )) click 1
sleep 0.3

# ---- The application menu (tab 0) and its Save row.
click_named tab:File
click_named appmenu:Save
for i in $(seq 1 100); do
  [ -s "$SAVED" ] && break
  sleep 0.1
done
[ -s "$SAVED" ] || fail "the application menu's Save wrote nothing"
kill "$PID" 2>/dev/null
wait "$PID" 2>/dev/null

# ---- The saved word's formatting.
unzip -p "$SAVED" word/document.xml > "$WORK/formatted-document.xml" || fail "unzip"
RUN="//*[local-name()='r'][*[local-name()='t'][starts-with(., 'Video')]]"
PROPS="$RUN/*[local-name()='rPr']"
for check in \
  "count($PROPS/*[local-name()='b'][not(@*[local-name()='val']) or @*[local-name()='val']!='0' and @*[local-name()='val']!='false'])" \
  "count($PROPS/*[local-name()='sz'][@*[local-name()='val']='28'])" \
  "count($PROPS/*[local-name()='rFonts'][@*[local-name()='ascii']='Liberation Serif'])" \
  "count($PROPS/*[local-name()='color'][translate(@*[local-name()='val'],'f','F')='FF0000'])" \
  "count($RUN/ancestor::*[local-name()='p'][1]/*[local-name()='pPr']/*[local-name()='jc'][@*[local-name()='val']='center'])"; do
  N=$(xmllint --xpath "$check" "$WORK/formatted-document.xml") || fail "xmllint: $check"
  [ "$N" -ge 1 ] 2>/dev/null || fail "not in the saved DOCX: $check"
done

# ---- LibreOffice's PDF of it uses a bold face.
soffice "-env:UserInstallation=file://$WORK/lo-profile" --headless --convert-to pdf --outdir "$WORK" "$SAVED" \
  >/dev/null 2>&1 || fail "LibreOffice did not convert the saved DOCX"
[ -s "$WORK/formatted.pdf" ] || fail "no PDF from LibreOffice"
pdffonts "$WORK/formatted.pdf" | grep -q 'LiberationSerif-Bold' || fail "no bold Liberation Serif face: $(pdffonts "$WORK/formatted.pdf")"
echo "qelwriter formatting: bold, centred, 14 pt, Liberation Serif, red; saved from the application menu"
