#!/usr/bin/env bash
# Runs a command in a Wine session: wine-session.sh COMMAND [ARGS...]
#
# When WINEPREFIX is not set the command gets a private Wine prefix, copied
# from a template prefix that is made once per machine; when DISPLAY is not set
# it gets a private Xvfb display. Both are ended and removed after the command.
# The exit code is the command's.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"

if [ $# -lt 1 ]; then
  echo "usage: wine-session.sh COMMAND [ARGS...]" >&2
  exit 2
fi

wine_env_start || exit 1
trap wine_env_stop EXIT
"$@"
