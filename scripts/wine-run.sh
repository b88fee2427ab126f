#!/usr/bin/env bash
# Runs a Windows program under Wine in a private session (see wine-session.sh):
#   wine-run.sh PROGRAM.exe [ARGS...]
# CTest uses it to run the Windows test binaries. The status is the
# session's: the program's, 128 + the signal's number when a signal ended it.
#
# The program's standard output passes through line by line. A GoogleTest
# binary whose cases all passed ("[  PASSED  ]", no "[  FAILED  ]") and that
# still ended with another status than 0 faulted after its cases, as its
# process exited: a last line on standard error says so, with the status
# (Wine's is the low byte of the Windows exit code: 5 for 0xC0000005, an
# access violation), so that the failure is not taken for a failed case.
# That part runs inside the session (--in-session), which ends it with the
# program when it is interrupted.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ "${1:-}" != --in-session ]; then
  exec "$here/wine-session.sh" "$BASH" "$here/wine-run.sh" --in-session "$@"
fi
shift
shopt -s lastpipe
passed="" failed=0
wine "$@" | while IFS= read -r line || [ -n "$line" ]; do
  printf '%s\n' "$line"
  case "$line" in
    "[  PASSED  ] "*) passed="${line%$'\r'}" ;;
    "[  FAILED  ] "*) failed=1 ;;
  esac
done
status="${PIPESTATUS[0]}"
if [ "$status" != 0 ] && [ -n "$passed" ] && [ "$failed" = 0 ]; then
  echo "wine-run: every case passed ($passed), then ${1:-the program} ended with status $status as its process exited" >&2
fi
exit "$status"
