# shellcheck shell=bash
# Runs the steps of the project's scripts so that an interrupt ends them:
#   step COMMAND [ARGS...]   runs COMMAND in a session and process group of its
#                            own (setsid) and waits for it; its status is the
#                            command's.
# INT, TERM and HUP end the script with 128 + the signal's number, once the
# steps that run have ended: each one's whole process group gets TERM, and
# KILL what of it is still there after steps_grace seconds (a process that
# ignores TERM).
# A Wine session that a step started ends with its top process: the kernel
# ends the rest (see wine-session.sh).
# A step has no controlling terminal: what has to ask on the terminal (sudo
# asking for a password) runs as a plain command instead.
#   steps_lock_build FOLDER  holds the build folder FOLDER until the script
#                            ends (see below).
#   steps_no_arguments NAME [ARGS...]  for a script that takes no arguments
#                            (its ARGS): -h or --help prints its usage (the
#                            script's function usage) and exits 0; any other
#                            argument is refused with it on standard error,
#                            exit 2.

# shellcheck source=on-exit.sh
. "$(dirname "${BASH_SOURCE[0]}")/on-exit.sh"

# The process groups of the steps that run (each step's pid is its group's).
steps_running=()

step() {
  local pid status=0
  # In the background and waited for, so that a trap runs at once; the
  # command keeps the standard input.
  setsid "$@" <&0 &
  pid=$!
  steps_running+=("$pid")
  wait "$pid" || status=$?
  steps_forget "$pid"
  return "$status"
}

steps_no_arguments() {
  local name="$1"
  shift
  case "${1-}" in
    "") [ "$#" = 0 ] || { usage >&2; exit 2; } ;;
    -h | --help) [ "$#" = 1 ] || { usage >&2; exit 2; }; usage; exit 0 ;;
    *) echo "$name: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
}

steps_forget() {
  local group kept=()
  for group in "${steps_running[@]}"; do [ "$group" = "$1" ] || kept+=("$group"); done
  steps_running=("${kept[@]}")
}

# Sends SIGNAL to every step's process group (a step beside the script may
# have ended already, unwaited for: no failure under set -e for that). A step
# that has just been started may not have made its group yet (between the
# fork and setsid): it is given a moment to, else signalled alone, so that it
# does not go on past the script.
steps_signal() {
  local group tries
  for group in "${steps_running[@]}"; do
    tries=20
    while [ "$tries" -gt 0 ] && ! kill -0 -- "-$group" 2>/dev/null && kill -0 "$group" 2>/dev/null; do
      sleep 0.05
      tries=$((tries - 1))
    done
    kill "-$1" -- "-$group" 2>/dev/null || kill "-$1" "$group" 2>/dev/null || true
  done
}

# Waits up to SECONDS for every step's group to be gone; fails if one is left.
steps_wait_gone() {
  local tenths=$(($1 * 10)) group
  while [ "$tenths" -gt 0 ]; do
    for group in "${steps_running[@]}" ""; do
      [ -n "$group" ] || return 0
      kill -0 -- "-$group" 2>/dev/null && break
    done
    sleep 0.1
    tenths=$((tenths - 1))
  done
  return 1
}

# What an interrupted step has to end before it is killed: enough for a Wine
# session that it started, which gives its command 10 s to end and Wine 10 s
# to save (wine-session.sh); a test killed before its sessions have ended
# leaves its folders.
steps_grace=30

steps_end() {
  [ "${#steps_running[@]}" -gt 0 ] || return 0
  echo "stopping: ending the steps that run" >&2
  steps_signal TERM
  steps_wait_gone "$steps_grace" && return 0
  steps_signal KILL
  steps_wait_gone 10 || echo "stopping: processes of a step are left in the groups ${steps_running[*]}" >&2
}
on_exit steps_end

# One script at a time builds and tests in a clone: a second run.sh or
# test.sh would rebuild what the first one's tests run. The lock is on
# FOLDER/.lock, which names the script that holds it; every process the
# script starts shares it, so it is free once the script and all of them
# have ended. A script that finds it held says so, naming that script, and
# waits (as a step, so that an interrupt ends the wait at once).
steps_lock_build() {
  local holder
  mkdir -p "$1"
  exec {steps_build_lock}>>"$1/.lock"
  if ! flock -n "$steps_build_lock"; then
    holder="$(cat "$1/.lock" 2>/dev/null || :)"
    echo "waiting for the build that runs in $1${holder:+ ($holder)} to end" >&2
    step flock "$steps_build_lock"
  fi
  printf '%s, process %d\n' "$0" "$$" >"$1/.lock"
}

# Steps side by side:
#   step_bg NAME COMMAND [ARGS...]   starts COMMAND beside the script, in a
#                                    session and process group of its own
#                                    (which an interrupt ends whole, as a
#                                    step's), with no standard input, its
#                                    output in $steps_log_dir/NAME.log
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
  steps_running+=("$!")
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
