#!/usr/bin/env bash
# Runs a Windows program in a Wine session (see wine-session.sh) and saves a
# picture of the screen:  screenshot.sh OUT.png SECONDS PROGRAM.exe [ARGS...]
# After SECONDS the screen is saved and the session ends, the program with it.
# Set CROP="X Y W H" to save a part only.
# The picture is saved into a new folder beside OUT.png, and replaces OUT.png
# (keeping its permissions; a symbolic link is followed) only once it is
# whole: when the picture cannot be taken, or the script is interrupted,
# OUT.png stays as it was and the new folder goes. An OUT.png that is the
# program or a file among its arguments (by any path or hard link) is
# refused (exit 2).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ $# -lt 3 ]; then
  echo "usage: screenshot.sh OUT.png SECONDS PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
named="$1"
out="$(realpath -m "$1")"
seconds="$2"
shift 2
for arg in "$@"; do
  if [ "$arg" -ef "$out" ]; then
    echo "screenshot: the output $named is $arg, which the program takes; save the picture into another file" >&2
    exit 2
  fi
done

partial=""
# shellcheck source=steps.sh
. "$here/steps.sh"
on_exit 'steps_end; [ -z "$partial" ] || rm -rf "$partial"'
# Made first, so that the session reaches it wherever it is: a folder, since
# a file alone of the caller's /tmp is reachable in the session as itself,
# which can be written but not renamed over.
partial="$(mktemp -d "$(dirname "$out")/.$(basename "$out").XXXXXX")" || exit 1
picture="$partial/$(basename "$out")"
status=0
# shellcheck disable=SC2016
step "$here/wine-session.sh" bash -c '
  shot="$1" out="$2" seconds="$3"
  shift 3
  wine "$@" >/dev/null 2>&1 &
  sleep "$seconds"
  "$shot" "$out" ${CROP:-}' screenshot "$here/xshot.py" "$picture" "$seconds" "$@" || status=$?
if [ "$status" = 0 ] && [ -s "$picture" ] && { [ ! -e "$out" ] || chmod --reference="$out" "$picture"; } \
  && mv -f "$picture" "$out"; then
  rm -rf "$partial"
  partial=""
  exit 0
fi
echo "screenshot: no picture saved; $out is as it was" >&2
[ "$status" != 0 ] || status=1
exit "$status"
