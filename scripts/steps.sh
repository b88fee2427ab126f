# shellcheck shell=bash
# Runs the steps of the project's scripts so that an interrupt ends them:
#   step COMMAND [ARGS...]   runs COMMAND and waits for it; INT, TERM and HUP
#                            end it (its process group too, where it leads
#                            one, as `step setsid ctest ...` does), then the
#                            script, with 128 + the signal's number.
# A Wine session that a step started ends with its top process: the kernel
# ends the rest (see wine-session.sh).
#
# step_pids lists every step that runs, in the foreground or beside it
# (step_bg below); an interrupt ends them all.

step_pids=()
step() {
  # In the background and waited for, so that a trap runs at once; the
  # command keeps the standard input.
  "$@" <&0 &
  local pid=$!
  step_pids+=("$pid")
  local status=0
  wait "$pid" || status=$?
  steps_forget "$pid"
  return "$status"
}

step_stop() {
  trap '' INT TERM HUP
  echo "stopping: ending what was started" >&2
  local pid
  for pid in "${step_pids[@]}"; do
    # A step beside the script may have ended already, unwaited for.
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${step_pids[@]}"; do
    wait "$pid" || true
  done
  exit "$1"
}
trap 'step_stop 129' HUP
trap 'step_stop 130' INT
trap 'step_stop 143' TERM

steps_forget() {
  local pid kept=()
  for pid in "${step_pids[@]}"; do
    [ "$pid" = "$1" ] || kept+=("$pid")
  done
  step_pids=("${kept[@]}")
}

# Steps side by side:
#   step_bg NAME COMMAND [ARGS...]   starts COMMAND beside the script, in a
#                                    session and process group of its own
#                                    (which an interrupt ends whole), with no
#                                    standard input, its output in
#                                    $steps_log_dir/NAME.log
#   steps_wait                       waits for every step started so, in the
#                                    order they were started, and prints each
#                                    one's output under "== NAME" once it has
#                                    ended; then names every step that failed,
#                                    with its exit status, and returns 1 if
#                                    one did, else 0
# steps_log_dir is the caller's folder for the logs (made where missing).
steps_bg_names=()
steps_bg_pids=()
step_bg() {
  local name="$1"
  shift
  mkdir -p "$steps_log_dir"
  setsid "$@" </dev/null >"$steps_log_dir/$name.log" 2>&1 &
  step_pids+=("$!")
  steps_bg_pids+=("$!")
  steps_bg_names+=("$name")
}

steps_wait() {
  local i status failed=()
  for i in "${!steps_bg_pids[@]}"; do
    status=0
    wait "${steps_bg_pids[$i]}" || status=$?
    steps_forget "${steps_bg_pids[$i]}"
    echo "== ${steps_bg_names[$i]}"
    cat "$steps_log_dir/${steps_bg_names[$i]}.log"
    [ "$status" = 0 ] || failed+=("${steps_bg_names[$i]} (exit $status, $steps_log_dir/${steps_bg_names[$i]}.log)")
  done
  steps_bg_pids=()
  steps_bg_names=()
  [ "${#failed[@]}" = 0 ] && return 0
  for i in "${failed[@]}"; do
    echo "failed: $i" >&2
  done
  return 1
}
