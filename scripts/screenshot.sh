#!/usr/bin/env bash
# Runs a Windows program in a Wine session (see wine-session.sh) and saves a
# picture of the screen:  screenshot.sh OUT.png SECONDS PROGRAM.exe [ARGS...]
# After SECONDS the screen is saved and the session ends, the program with it.
# Set CROP="X Y W H" to save a part only.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ $# -lt 3 ]; then
  echo "usage: screenshot.sh OUT.png SECONDS PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
out="$(realpath -m "$1")"
# Made first, so that the session reaches it wherever it is.
: >"$out" || exit 1
seconds="$2"
shift 2
# shellcheck disable=SC2016
exec "$here/wine-session.sh" bash -c '
  shot="$1" out="$2" seconds="$3"
  shift 3
  wine "$@" >/dev/null 2>&1 &
  sleep "$seconds"
  "$shot" "$out" ${CROP:-}' screenshot "$here/xshot.py" "$out" "$seconds" "$@"
