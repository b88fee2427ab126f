# shellcheck shell=bash
# Shell functions that find and end the processes a script started, sourced
# by the project's scripts.
#
# A script marks its processes with a variable in their environment, a name
# of its own (own_mark_new). Every process it starts inherits the variable,
# also those that leave the process tree: wineserver and Wine's system
# processes detach into sessions of their own, and Xvfb outlives a killed
# parent. /proc/PID/environ holds the environment a process started with, so
# the mark finds exactly this script's processes, however many other Wine
# sessions run on the machine.
#
#   own_mark_new PREFIX          prints a new mark, PREFIX_<pid>_<time>
#   own_pids MARK...             pids of the processes that carry any MARK
#   own_stop SECONDS MARK...     ends them: TERM, then KILL what is left
#                                after SECONDS
#   own_run COMMAND [ARGS...]    runs COMMAND so that a signal trap runs at once
#
# Processes are matched by NAME=1 in their environment. The calling shell and
# the pids in OWN_KEEP (space-separated) are left out.

OWN_KEEP="${OWN_KEEP:-}"

own_mark_new() {
  printf '%s_%s_%s\n' "$1" "$$" "$(date +%s%N)"
}

own_pids() {
  local self="$BASHPID" caller="$$" mark files file pid args=() clean=()
  local -A seen=()
  for mark in "$@"; do
    args+=(-e "$mark=1")
    clean+=("$mark")
  done
  [ ${#args[@]} -gt 0 ] || return 0
  # One grep over every environment; files of other users' processes are
  # not readable and are skipped. The threads' environments are read too: a
  # process whose main thread has ended while another thread runs on (Wine's
  # winedevice.exe can leave its USB event thread so) shows as a zombie with
  # no environment of its own, yet it still runs and holds its files open.
  #
  # The lookup must not find itself: grep runs with the marks removed from
  # its environment, and the list is read here without a further process.
  # (A grep that carried a mark would match its own environment at every
  # scan, and a stop would never see the list empty.)
  files="$(unset "${clean[@]}"; exec grep -lzxF "${args[@]}" /proc/[0-9]*/environ /proc/[0-9]*/task/[0-9]*/environ 2>/dev/null)"
  for file in $files; do
    pid="${file#/proc/}"
    pid="${pid%%/*}"
    case " $self $caller $OWN_KEEP " in *" $pid "*) continue ;; esac
    [ -n "${seen[$pid]:-}" ] && continue
    seen[$pid]=1
    echo "$pid"
  done
}

own_stop() {
  local seconds="$1" pids tries=0
  shift
  # TERM again every second: what was still starting processes when the
  # first TERM came may have started more.
  while pids="$(own_pids "$@")" && [ -n "$pids" ]; do
    if [ "$tries" -ge $((seconds * 10)) ]; then
      # shellcheck disable=SC2086
      kill -KILL $pids 2>/dev/null
      sleep 0.1
      return 0
    fi
    # shellcheck disable=SC2086
    [ $((tries % 10)) = 0 ] && kill -TERM $pids 2>/dev/null
    sleep 0.1
    tries=$((tries + 1))
  done
  return 0
}

# Bash runs a trap only when the foreground command has ended; a command
# started in the background and waited for lets INT/TERM/HUP traps run at
# once. The command keeps the script's standard input.
own_run() {
  "$@" <&0 &
  wait "$!"
}

# Makes INT, TERM and HUP end every process that carries MARK, then the
# script, with 128 + the signal's number.
own_stop_on_signals() {
  _own_signal_mark="$1"
  trap '_own_signalled 129' HUP
  trap '_own_signalled 130' INT
  trap '_own_signalled 143' TERM
}

_own_signalled() {
  trap '' INT TERM HUP
  echo "stopping: ending what was started" >&2
  own_stop 30 "$_own_signal_mark"
  exit "$1"
}
