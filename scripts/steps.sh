# shellcheck shell=bash
# Runs the steps of the project's scripts so that an interrupt ends them:
#   step COMMAND [ARGS...]   runs COMMAND and waits for it; INT, TERM and HUP
#                            end it (its process group too, where it leads
#                            one, as `step setsid ctest ...` does), then the
#                            script, with 128 + the signal's number.
# A Wine session that a step started ends with its top process: the kernel
# ends the rest (see wine-session.sh).

step_pid=""
step() {
  # In the background and waited for, so that a trap runs at once; the
  # command keeps the standard input.
  "$@" <&0 &
  step_pid=$!
  wait "$step_pid"
}

step_stop() {
  trap '' INT TERM HUP
  echo "stopping: ending what was started" >&2
  if [ -n "$step_pid" ]; then
    kill -TERM -- "-$step_pid" 2>/dev/null || kill -TERM "$step_pid" 2>/dev/null
    wait "$step_pid"
  fi
  exit "$1"
}
trap 'step_stop 129' HUP
trap 'step_stop 130' INT
trap 'step_stop 143' TERM
