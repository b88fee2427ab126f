#!/usr/bin/env bash
# Runs a Windows program under Wine in a private session (see wine-session.sh)
# whose display scale is DPI pixels per inch (96 is 100 %, 192 is 200 %):
#   wine-run-at-scale.sh DPI PROGRAM.exe [ARGS...]
# Wine takes the scale from HKCU\Control Panel\Desktop LogPixels when its
# wineserver starts, so the value is set first and that wineserver ended
# before the program runs. The program then runs as wine-run.sh runs it
# (which tells a fault after a test binary's cases).
set -uo pipefail
if [ $# -lt 2 ] || ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: wine-run-at-scale.sh DPI PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck disable=SC2016
exec "$here/wine-session.sh" bash -c '
  dpi="$1"
  shift
  wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 \
    || { echo "wine-run-at-scale: cannot set LogPixels to $dpi" >&2; exit 1; }
  wineserver -k
  wineserver -w
  exec "$0" --in-session "$@"' "$here/wine-run.sh" "$@"
