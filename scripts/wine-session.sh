#!/usr/bin/env bash
# Runs a command in a Wine session: wine-session.sh COMMAND [ARGS...]
#                                   wine-session.sh --check
#
# When WINEPREFIX is not set the command gets a private Wine prefix, made from
# a template prefix that is made once per machine; when DISPLAY is not set it
# gets a private Xvfb display. The command runs without TMPDIR in its
# environment (Wine 10 crashes with it). After the command, and also when the
# session is interrupted (INT, TERM, HUP) or killed, every process of the
# session is ended and the private prefix removed (see wine-env.sh).
# The exit code is the command's; 128 + the signal's number when a signal
# ended the session.
#
# --check starts a session, runs a Windows program in it and says clearly
# what failed when it cannot.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"

if [ $# -lt 1 ]; then
  echo "usage: wine-session.sh COMMAND [ARGS...] | --check" >&2
  exit 2
fi

command_pid=""
# Interrupted: the command is ended first (a few seconds at most), so that it
# does not see its display and Wine vanish under it; then the EXIT trap ends
# the rest of the session.
interrupted() {
  trap '' INT TERM HUP
  if [ -n "$command_pid" ] && kill -TERM "$command_pid" 2>/dev/null; then
    for _ in $(seq 30); do
      kill -0 "$command_pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  exit "$1"
}
trap wine_env_stop EXIT
trap 'interrupted 129' HUP
trap 'interrupted 130' INT
trap 'interrupted 143' TERM

wine_env_start || exit 1
if [ "$1" = --check ]; then
  wine_env_check
  exit
fi
# In the background and waited for, so that a trap runs at once; the command
# keeps the standard input.
"$@" <&0 &
command_pid=$!
wait "$command_pid"
