#!/bin/sh
# Runs a command in a virtual X server of its own and answers the command's
# exit status.
#
#   sh Tools/in-xvfb.sh SCREEN COMMAND [ARG...]     SCREEN: "1024x768x24"
#
# The server picks its own free display number (-displayfd) and says it
# once it accepts connections, so runs side by side never race for a
# number, whatever else on the machine holds X displays or their sockets,
# and the command never starts before the server is up. Access takes a
# fresh cookie (XAUTHORITY). The server does not reset when its last
# client leaves (-noreset): a client connecting during a reset would be
# refused. When the server cannot start, its own messages are printed.
set -u

if [ $# -lt 2 ]; then
  echo "usage: sh in-xvfb.sh SCREEN COMMAND [ARG...]" >&2
  exit 2
fi
SCREEN=$1
shift
for tool in Xvfb xauth od; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "in-xvfb: $tool missing: install the Debian packages xvfb and xauth" >&2
    exit 1
  fi
done

DIR=$(mktemp -d "${TMPDIR:-/tmp}/qel-xvfb.XXXXXX") || exit 1
XPID=""
cleanup() {
  if [ -n "$XPID" ]; then
    kill "$XPID" 2>/dev/null
    wait "$XPID" 2>/dev/null
  fi
  rm -rf "$DIR"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

AUTH="$DIR/auth"
COOKIE=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# add_cookie DISPLAY: the cookie into the file for DISPLAY, or the run ends.
add_cookie() {
  if ! xauth -q -f "$AUTH" add "$1" . "$COOKIE" 2>"$DIR/xauth.log"; then
    echo "in-xvfb: xauth could not write the cookie: $(cat "$DIR/xauth.log")" >&2
    exit 1
  fi
}
# The server takes every cookie of its file, whatever display an entry
# names; the client's entry follows once the number is known.
add_cookie :0

mkfifo "$DIR/display" || exit 1
Xvfb -displayfd 3 -screen 0 "$SCREEN" -nolisten tcp -noreset -auth "$AUTH" \
  3>"$DIR/display" >"$DIR/xvfb.log" 2>&1 &
XPID=$!
# The server writes its number when ready; if it ends first, the pipe
# closes and nothing is read.
NUM=""
read -r NUM <"$DIR/display" || :
case "$NUM" in
  '' | *[!0-9]*)
    echo "in-xvfb: Xvfb did not start:" >&2
    sed 's/^/  /' "$DIR/xvfb.log" >&2
    exit 1
    ;;
esac
add_cookie ":$NUM"

DISPLAY=":$NUM" XAUTHORITY="$AUTH" "$@"
RC=$?
exit "$RC"
