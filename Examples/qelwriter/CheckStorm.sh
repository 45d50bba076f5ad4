#!/bin/sh
# A seeded storm of 5,000 X input events (pointer moves, clicks, drags,
# wheel turns and keys, sent through XTest by qelstorm) on the demo under a
# virtual X server: over the Home page of the ribbon, its drop-downs, the
# application menu (tab 0) and the document. The program must stay up
# through the storm and then end on its own with status 0 and no sanitizer
# report or escaped error.
#
#   sh CheckStorm.sh PROGRAM STORM INPUT.docx WORKDIR [SEED]
set -u

if [ "${1:-}" != "--inner" ]; then
  exec sh "$(dirname "$0")/../../Tools/in-xvfb.sh" 1024x768x24 sh "$0" --inner "$@"
fi
shift
PROGRAM=$1
STORM=$2
INPUT=$3
WORK=$4
SEED=${5:-5000}
mkdir -p "$WORK"
SAVED="$WORK/storm-saved.docx"
LAYOUT="$WORK/storm-layout.txt"
LOG="$WORK/storm-stderr.txt"
rm -f "$SAVED" "$LAYOUT" "$LOG"

# The program quits by itself a while after the storm is over.
"$PROGRAM" "$INPUT" "$SAVED" --exit-after 25000 --layout "$LAYOUT" 2>"$LOG" &
PID=$!
for i in $(seq 1 300); do
  [ -s "$LAYOUT" ] && break
  sleep 0.1
done
[ -s "$LAYOUT" ] || { kill "$PID" 2>/dev/null; echo "FAIL: the window did not show"; exit 1; }
sleep 0.5

"$STORM" "$SEED" 5000 "$LAYOUT" || { kill "$PID" 2>/dev/null; echo "FAIL: the storm could not run"; exit 1; }
if ! kill -0 "$PID" 2>/dev/null; then
  wait "$PID"
  echo "FAIL: the program ended during the storm with $?"
  grep -v '^ \|^$' "$LOG" | head -n 40
  exit 1
fi
wait "$PID"
RC=$?
# The storm's keys may reach the Save As dialog and type after the name it
# offers ("storm-saved.docx1b"): the refusal of that file type, shown to
# the user, is the program working. Any other error it reports is not.
ESCAPED=$(grep '^qelwriter:' "$LOG" | grep -v '^qelwriter: Not saved: .*: Do not know how to write file type ')
if [ "$RC" -ne 0 ] || [ -n "$ESCAPED" ] || grep -q 'ERROR: AddressSanitizer\|runtime error:\|ERROR: LeakSanitizer' "$LOG"; then
  echo "FAIL: the program ended with $RC after the storm"
  grep -v '^    #\|^$' "$LOG" | head -n 60
  exit 1
fi
echo "qelwriter storm: 5000 seeded X events (seed $SEED), clean exit"
