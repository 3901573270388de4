#!/usr/bin/env bash
# Runs a command on a virtual X server of its own and ends the server after
# it, with the command's status:
#
#   own_server.sh WxHxD LOG COMMAND...
#
# The server takes the first free display number itself (-displayfd) and
# says which once it accepts connections, so that tests started at once
# never share a server (xvfb-run -a picks its number before the server
# holds it). -noreset: by default the server starts over each time its
# last client leaves, and a client that comes during that refuses to start
# (after the readiness probe below, or between two runs of the demo).
set -euo pipefail
[ $# -ge 3 ] || {
  echo "usage: own_server.sh WxHxD LOG COMMAND..." >&2
  exit 2
}
screen=$1
log=$2
shift 2

fifo=$(mktemp -u "${TMPDIR:-/tmp}/own-server.XXXXXX")
mkfifo "$fifo"
server=""
trap 'rm -f "$fifo"; [ -z "$server" ] || kill "$server" 2>/dev/null || true' EXIT
Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset 5>"$fifo" >"$log" 2>&1 &
server=$!
# The number comes once the server is ready; the end of the pipe without
# one is a server that did not start.
number=""
read -r number <"$fifo" || true
[ -n "$number" ] || {
  echo "own_server.sh: Xvfb did not start: $(tail -3 "$log")" >&2
  exit 1
}

# A client must get in before the command starts: wait for one (the limit
# only guards against a hang).
for ((deadline = SECONDS + 120; SECONDS < deadline; )); do
  DISPLAY=":$number" timeout 120 xdpyinfo >/dev/null 2>&1 && break
  sleep 0.2
done
DISPLAY=":$number" timeout 120 xdpyinfo >/dev/null 2>&1 || {
  echo "own_server.sh: no client gets into the server at :$number: $(tail -3 "$log")" >&2
  exit 1
}

rc=0
DISPLAY=":$number" "$@" || rc=$?
exit "$rc"
