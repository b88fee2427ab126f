#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh PROGRAM.exe [ARGS...]
#
# Used by CTest to run the Windows test binaries. When WINEPREFIX is not set
# the program gets a private prefix, copied from a template prefix that is made
# once per machine; when DISPLAY is not set it gets a private Xvfb display.
# Both are ended and removed afterwards. The exit code is the program's.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"

if [ $# -lt 1 ]; then
  echo "usage: wine-run.sh PROGRAM.exe [ARGS...]" >&2
  exit 2
fi

wine_env_start || exit 1
trap wine_env_stop EXIT

wine "$@"
rc=$?
# Wait for the program's prefix to settle so that nothing it started outlives us.
exit "$rc"
