# shellcheck shell=bash
# The one way the project's scripts end (sourced):
#   on_exit COMMAND   COMMAND runs once when the script ends, however it
#                     ends; INT, TERM and HUP end the script with 128 + the
#                     signal's number. While COMMAND runs, those signals are
#                     ignored, so that a second Ctrl-C does not cut it short.
#                     COMMAND finds the signal's name (INT, TERM, HUP) in
#                     $on_exit_signal, which is empty when no signal ended it.
# The script's exit status is the one it had as it ended: COMMAND's own
# status does not change it, and a command of it that fails (under set -e)
# does not cut the rest of it short. One COMMAND a script: a second call
# replaces the first.

# shellcheck disable=SC2034  # read by the scripts' on_exit commands
on_exit_signal=""
on_exit() {
  local signal
  # shellcheck disable=SC2064
  trap "trap '' INT TERM HUP; { $1; } || :" EXIT
  for signal in HUP INT TERM; do
    # shellcheck disable=SC2064
    trap "on_exit_signal=$signal; exit $((128 + $(kill -l "$signal")))" "$signal"
  done
}
