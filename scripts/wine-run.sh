#!/usr/bin/env bash
# Runs a Windows program under Wine in a private session (see wine-session.sh):
#   wine-run.sh PROGRAM.exe [ARGS...]
# CTest uses it to run the Windows test binaries. The status is the
# session's: the program's, 128 + the signal's number when a signal ended it.
#
# The program's output passes through line by line. A GoogleTest binary
# whose cases all passed ("[  PASSED  ]", no "[  FAILED  ]") and that still
# ended with another status than 0 faulted after its cases, as its process
# exited: a last line on standard error says so, with the status (Wine's is
# the low byte of the Windows exit code: 5 for 0xC0000005, an access
# violation), so that the failure is not taken for a failed case.
#
# Wine 8 gives a process that faults in its exit handlers status 0 now and
# then (2 runs in 40), though it reports the unhandled exception: where Wine
# reported one ("wine: Unhandled ..." on standard error) and the status is 0,
# the run fails with status 1, and a last line says so.
#
# That part runs inside the session (--in-session), which ends it with the
# program when it is interrupted.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ "${1:-}" != --in-session ]; then
  exec "$here/wine-session.sh" "$BASH" "$here/wine-run.sh" --in-session "$@"
fi
shift
program="${1:-the program}"
# What the filter of the standard error adds to the standard output's at its
# end where Wine reported an unhandled exception.
fault_mark=$'\001wine-run: unhandled exception\001'
tell_faults() {
  local line fault=0
  while IFS= read -r line || [ -n "$line" ]; do
    printf '%s\n' "$line" >&2
    case "$line" in "wine: Unhandled "*) fault=1 ;; esac
  done
  [ "$fault" = 0 ] || printf '%s\n' "$fault_mark"
}
shopt -s lastpipe
passed="" failed=0 faulted=0
{ wine "$@" 2>&1 1>&3 3>&- | tell_faults; } 3>&1 | while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    "$fault_mark") faulted=1; continue ;;
    "[  PASSED  ] "*) passed="${line%$'\r'}" ;;
    "[  FAILED  ] "*) failed=1 ;;
  esac
  printf '%s\n' "$line"
done
status="${PIPESTATUS[0]}"
cases=""
[ -z "$passed" ] || [ "$failed" = 1 ] || cases="every case passed ($passed), then "
if [ "$status" = 0 ] && [ "$faulted" = 1 ]; then
  echo "wine-run: ${cases}$program ended with status 0 though Wine reported an unhandled exception (above); the run fails with status 1" >&2
  status=1
elif [ "$status" != 0 ] && [ -n "$cases" ]; then
  echo "wine-run: ${cases}$program ended with status $status as its process exited" >&2
fi
exit "$status"
