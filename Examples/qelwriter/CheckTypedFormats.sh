#!/bin/sh
# Bold and italic switched on and off with the keys while typing, in a
# virtual X server with X input (xdotool): in the empty document of
# `qelwriter` without a file, "Second " Ctrl+B "bold" Ctrl+B " plain "
# Ctrl+I "lean" Ctrl+I " words.", Return, "space " Ctrl+B "AFTERSPACE"
# Ctrl+B " tail", Ctrl+I at the paragraph's end " last", then inside the
# word "plain" Ctrl+B (the word goes bold), then Save (Ctrl+S) with a name
# typed into the save dialog. The ribbon's Bold button must look pressed
# while bold is on for the next letters and not once it is off (compared
# in screenshots). python-docx must read exactly "bold", "plain" and
# "AFTERSPACE" as bold runs and "lean" and " last" as italic ones;
# LibreOffice must read the same text from the saved file.
#
#   sh CheckTypedFormats.sh PROGRAM WORKDIR
set -u
. "$(dirname "$0")/XSession.sh"

if [ "${1:-}" != "--inner" ]; then
  need_tools "xvfb, xauth, xdotool, imagemagick and libreoffice-writer" Xvfb xauth xdotool import convert soffice
  need_python_docx
  in_x_server "$0" "$@"
fi
shift
work_in "$1" "$2"
SAVED="$WORK/typedformats.docx"
rm -rf "$SAVED" "$WORK/lo" "$WORK/mark" "$WORK"/bold-*.png
start_demo --exit-after 90000

# The Bold button's picture: its mean brightness, from a screenshot.
BOLD=$(rect button:ActionFontBold) || fail "no Bold button in the layout"
bold_shade() {
  SHOT="$WORK/bold-$1.png"
  sleep 0.4
  set -- $BOLD
  import -window root -crop "$(( $3 - $1 ))x$(( $4 - $2 ))+$1+$2" "$SHOT" || fail "import"
  convert "$SHOT" -colorspace Gray -format '%[fx:int(mean*1000)]' info:
}
OFF=$(bold_shade off)

# The pointer over the page: without a window manager keys go to the
# window under it.
xdotool mousemove 500 420
xdotool type --delay 20 'Second '
xdotool key ctrl+b
ON=$(bold_shade on)
[ "$ON" != "$OFF" ] || fail "the Bold button does not look pressed after Ctrl+B with nothing selected ($ON)"
xdotool type --delay 20 'bold'
xdotool key ctrl+b
AGAIN=$(bold_shade again)
[ "$AGAIN" = "$OFF" ] || fail "the Bold button still looks pressed after the second Ctrl+B ($AGAIN, $OFF)"
xdotool type --delay 20 ' plain '
xdotool key ctrl+i
xdotool type --delay 20 'lean'
xdotool key ctrl+i
xdotool type --delay 20 ' words.'
xdotool key Return
xdotool type --delay 20 'space '
xdotool key ctrl+b
xdotool type --delay 20 'AFTERSPACE'
xdotool key ctrl+b
xdotool type --delay 20 ' tail'
xdotool key ctrl+i
xdotool type --delay 20 ' last'
# Inside a word: Ctrl+B formats the word. Up to the first line, Home, then
# right into "plain" (after "Second bold pl").
xdotool key Up Home
for i in $(seq 1 14); do xdotool key Right; done
xdotool key ctrl+b
INWORD=$(bold_shade inword)
[ "$INWORD" = "$ON" ] || fail "the Bold button does not look pressed in the word made bold ($INWORD, $ON)"

save_named typedformats "$SAVED"

# The runs as python-docx reads them: each paragraph's text, then the bold
# and the italic pieces.
RUNS='
import sys, docx
d = docx.Document(sys.argv[1])
paras = [p for p in d.paragraphs if p.text.strip()]
print("|".join(p.text for p in paras))
print("bold:" + ",".join(r.text for p in paras for r in p.runs if r.bold))
print("italic:" + ",".join(r.text for p in paras for r in p.runs if r.italic))
'
GOT=$(/usr/bin/python3 -c "$RUNS" "$SAVED") || fail "python-docx did not read the saved file: $GOT"
WANT='Second bold plain lean words.|space AFTERSPACE tail last
bold:bold,plain,AFTERSPACE
italic:lean, last'
[ "$GOT" = "$WANT" ] || fail "python-docx reads
$GOT
instead of
$WANT"

soffice "-env:UserInstallation=file://$WORK/lo-profile" --headless --convert-to "txt:Text (encoded):UTF8" \
  --outdir "$WORK/lo" "$SAVED" >/dev/null 2>&1 || fail "LibreOffice did not convert the saved file"
LO=$(/usr/bin/python3 -c 'import sys; print("|".join(l for l in sys.stdin.read().lstrip("\ufeff").splitlines() if l.strip()))' \
  < "$WORK/lo/typedformats.txt")
[ "$LO" = "Second bold plain lean words.|space AFTERSPACE tail last" ] || fail "LibreOffice reads \"$LO\""

end_by_exit
echo "qelwriter: bold and italic typed with the keys stand on exactly their words: $(echo "$GOT" | tr '\n' ' ')"
