#!/usr/bin/env bash
# Runs a Windows program under Wine and saves a picture of the screen:
#   screenshot.sh OUT.png SECONDS PROGRAM.exe [ARGS...]
# The program gets a private Wine prefix and Xvfb display (see wine-env.sh)
# unless WINEPREFIX / DISPLAY are set; after SECONDS the screen is saved and
# the program's Wine session is ended. Set CROP="X Y W H" to save a part only.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"

if [ $# -lt 3 ]; then
  echo "usage: screenshot.sh OUT.png SECONDS PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
out="$1" seconds="$2"
shift 2

trap wine_env_stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
wine_env_start || exit 1
wine "$@" >/dev/null 2>&1 &
program=$!
# Waited for in the background, so that an interrupt ends the session at once.
sleep "$seconds" &
wait $!
# shellcheck disable=SC2086
python3 "$here/xshot.py" "$out" ${CROP:-}
status=$?
kill "$program" 2>/dev/null
exit $status
