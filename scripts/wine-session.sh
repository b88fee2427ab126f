#!/usr/bin/env bash
# Runs a command in a Wine session:  wine-session.sh COMMAND [ARGS...]
#                                    wine-session.sh --check
#
# The command gets a private Wine prefix unless WINEPREFIX is set, and a
# private Xvfb display unless DISPLAY is set. The exit code is the command's;
# 128 + the signal's number when a signal ended the session.
#
# Three kinds of process run this script:
#   session_top     the caller's: where Linux allows it, it starts the
#                   session in namespaces of its own (util-linux unshare):
#                   PID, mount and, with a private display, network.
#   session_inside  the namespace's first process: a private /tmp (a tmpfs)
#                   with the caller's entries bound in, the display, the
#                   prefix (an overlay of the template), then the command.
#                   When it ends, the kernel ends every process of the
#                   session and takes its mounts; the top process's end
#                   (SIGKILL included) ends it through unshare.
#   session_plain   where no namespace can be made: its own Xvfb, prefix and
#                   wineserver, each ended and removed when the command ends.
#
# --check runs a Windows program in a session and says which kind of session
# this machine gives, or what failed.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: the programs need neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# without_programs VALUE PROGRAM...  prints the overrides VALUE with each
# PROGRAM disabled that it does not name (a value of the caller's that names
# one is left as it is).
without_programs() {
  local value="$1" program
  shift
  for program in "$@"; do
    case "$value" in
      *"${program%.exe}"*) ;;
      *) value="${value:+$value;}$program=d" ;;
    esac
  done
  printf '%s' "$value"
}
# Nor Wine's menu builder, which every Wine start runs: it would write menu
# folders and file types into the caller's HOME, and it costs about a quarter
# of the processor time a session takes to start.
WINEDLLOVERRIDES="$(without_programs "$WINEDLLOVERRIDES" winemenubuilder.exe)"
# The command's Wine starts without the device manager (winedevice.exe, which
# loads the drivers: volumes, network, input devices) and the Plug and Play
# service. What the sessions run reaches none of them: the programs and their
# tests use windows, files and the registry (the programs import from KERNEL32,
# USER32 and MSVCRT alone), and a window's monitor and work area come from the
# display driver. The two take about a third of the processor time a
# session needs to start its command. The template is made with them, as
# Wine makes any prefix.
command_overrides="$(without_programs "$WINEDLLOVERRIDES" winedevice.exe plugplay.exe)"
# shellcheck source=wine-template.sh
. "$here/wine-template.sh"
# shellcheck source=on-exit.sh
. "$here/on-exit.sh"

fail() { echo "wine-session: $*" >&2; exit 1; }

# The entries of the caller's /tmp that a session keeps reachable, each name
# followed by '/': the first entry below /tmp of every path that the working
# folder, the clone, the arguments (the template's path and the command's
# arguments) or the environment's values name,
# where each argument and value is cut at every ':' and '=' (PATH-like lists,
# --option=PATH). The caller's X sockets only for the caller's display.
reachable_tmp_entries() {
  local word rest part name
  local -a words=("$PWD" "$here" "$@")
  while IFS= read -r -d '' word; do words+=("${word#*=}"); done < <(env -0)
  for word in "${words[@]}"; do
    rest="${word//=/:}:"
    while [ -n "$rest" ]; do
      part="${rest%%:*}" rest="${rest#*:}"
      case "$part" in /tmp/?*) ;; *) continue ;; esac
      name="${part#/tmp/}" name="${name%%/*}"
      # The X sockets are the caller's display's, kept below.
      case "$name" in . | .. | "" | .X11-unix) continue ;; esac
      printf '%s/' "$name"
    done
  done
  [ -z "${DISPLAY:-}" ] || printf '.X11-unix/'
}

start_xvfb() {
  local log number
  command -v Xvfb >/dev/null 2>&1 || fail "Xvfb is not installed (scripts/setup.sh installs it)"
  log="$(mktemp)" || fail "cannot make a file in /tmp"
  # Xvfb writes the display number it took once it is ready for clients.
  exec {xvfb_fd}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$log" </dev/null)
  xvfb_pid=$!
  read -r -u "$xvfb_fd" number || fail "Xvfb did not start a display: $(tail -n 1 "$log")"
  rm -f "$log"
  export DISPLAY=":$number"
}

# A private prefix: an overlay of the template where it can be mounted (inside
# a session's namespaces; Wine's writes go to the private /tmp), else a copy
# beside the template (see wine-template.sh).
make_prefix() {
  template_make "$template" || exit 1
  if [ "$1" = namespace ] && layers="$(mktemp -d /tmp/wine-prefix.XXXXXX)" \
    && mkdir "$layers/upper" "$layers/work" "$layers/prefix" \
    && mount -t overlay overlay -o "lowerdir=$template,upperdir=$layers/upper,workdir=$layers/work" \
      "$layers/prefix" 2>/dev/null; then
    own_prefix="$layers/prefix"
  else
    template_copy "$template" || exit 1
  fi
  export WINEPREFIX="$own_prefix"
}

# Runs the command, in the background and waited for, so that a trap runs at
# once; it keeps the standard input.
run_command() {
  export WINEDLLOVERRIDES="$command_overrides"
  if [ "$check" = 1 ]; then
    out="$(timeout 120 wine cmd.exe /c echo vectrim-wine-ok 2>&1)"
    case "$out" in *vectrim-wine-ok*) echo "wine-session: $kind"; return 0 ;; esac
    fail "Wine cannot run a program: $(tail -n 1 <<<"$out"). Check the installation: scripts/setup.sh installs it."
  fi
  "$@" <&0 &
  wait "$!"
}

# Ends the session's Wine programs; its wineserver saves the prefix's registry
# as it ends. The server's folder, where the ended server leaves its lock, is
# removed.
stop_wine() {
  local server
  [ -n "${WINEPREFIX:-}" ] || return 0
  server="$(server_folder "$WINEPREFIX")"
  wineserver -k 2>/dev/null
  timeout 10 wineserver -w 2>/dev/null
  [ -z "$server" ] || rm -rf "/tmp/$server"
}

# What the command left in the session's private /tmp goes with it: every
# entry that is neither the caller's nor the session's own is named.
report_dropped() {
  local entry
  local -A own=([.X11-unix]=1 [".X${DISPLAY#:}-lock"]=1 [".wine-$(id -u)"]=1)
  for entry in "${bound[@]}" "${layers#/tmp/}" "$(server_folder "${WINEPREFIX:-}")"; do [ -z "$entry" ] || own[$entry]=1; done
  for entry in /tmp/* /tmp/.[!.]* /tmp/..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    [ -n "${own[${entry#/tmp/}]:-}" ] || echo "wine-session: dropped with the session's /tmp: $entry" >&2
  done
}

session_inside() {
  local name keep="$VECTRIM_SESSION_KEEP" status
  kind="$VECTRIM_SESSION_KIND" template="$VECTRIM_SESSION_TEMPLATE"
  unset VECTRIM_SESSION_INSIDE VECTRIM_SESSION_KIND VECTRIM_SESSION_TEMPLATE VECTRIM_SESSION_KEEP
  # The top process asks with TERM when the session is interrupted: a prefix
  # of the caller's is saved before the session ends.
  trap '[ -n "$template" ] || stop_wine; exit 143' TERM
  # A chroot whose / is no mount point starts with the propagation unchanged.
  mount --make-rprivate / 2>/dev/null || mount --make-rprivate /tmp 2>/dev/null
  exec 9</tmp
  mount -t tmpfs -o mode=1777 tmpfs /tmp || fail "cannot mount a private /tmp"
  while [ -n "$keep" ]; do
    name="${keep%%/*}" keep="${keep#*/}"
    [ ! -e "/tmp/$name" ] && [ -e "/proc/self/fd/9/$name" ] || continue
    if [ -d "/proc/self/fd/9/$name" ]; then mkdir "/tmp/$name"; else : >"/tmp/$name"; fi
    mount --rbind -c "/proc/self/fd/9/$name" "/tmp/$name" || fail "cannot reach /tmp/$name in the session"
    bound+=("$name")
  done
  exec 9<&-
  # Xvfb compiles its keymaps there, named for the display: every session is :0.
  [ -d /var/lib/xkb ] && mount -t tmpfs tmpfs /var/lib/xkb
  [ -n "${DISPLAY:-}" ] || start_xvfb
  [ -z "$template" ] || make_prefix namespace
  run_command "$@"
  status=$?
  # A prefix of the caller's keeps what its wineserver has still to save.
  [ -n "$template" ] || stop_wine
  report_dropped
  # The kernel ends the rest with this process; a copied prefix is removed
  # once nothing runs in it any more.
  [ -z "$own_prefix" ] || [ "$own_prefix" = "$layers/prefix" ] || { kill -KILL -1 2>/dev/null; rm -rf "$own_prefix"; }
  exit "$status"
}

# Sets ns to the unshare options of a session and kind to what it is, or
# fails where this machine makes no namespaces.
namespace_options() {
  ns=(--pid --fork --kill-child --mount-proc)
  [ -n "${DISPLAY:-}" ] || ns+=(--net)
  kind="namespaces (PID, mount, network) as root"
  [ -z "${DISPLAY:-}" ] || kind="namespaces (PID, mount; the caller's network for its display) as root"
  if [ "$(id -u)" != 0 ]; then
    ns=(--user --map-root-user "${ns[@]}")
    kind="${kind% as root} through a user namespace"
  fi
  # A chroot whose / is no mount point needs the propagation unchanged.
  unshare "${ns[@]}" true 2>/dev/null \
    || { ns+=(--propagation unchanged); unshare "${ns[@]}" true 2>/dev/null; }
}

session_top() {
  local status
  VECTRIM_SESSION_INSIDE=1 VECTRIM_SESSION_KIND="$kind" VECTRIM_SESSION_TEMPLATE="$template" \
    VECTRIM_SESSION_KEEP="$keep" setpriv --pdeathsig KILL unshare "${ns[@]}" -- \
    "$BASH" "$here/wine-session.sh" "$@" <&0 &
  session=$!
  on_exit session_end
  wait "$session"
  status=$?
  session=""
  exit "$status"
}

# An interrupted session: the namespace's first process is asked to end (it
# stops a prefix's wineserver of the caller's, which saves it), for 10 s at
# most; then unshare, which blocks INT and TERM, is killed, and --kill-child
# ends the rest.
session_end() {
  local first tenths=100
  [ -n "$session" ] || return 0
  first=""
  # One line without a line end: read fails at its end, having read it.
  read -r first _ <"/proc/$session/task/$session/children" 2>/dev/null || :
  if [ -n "$first" ] && kill -TERM "$first" 2>/dev/null; then
    while [ "$tenths" -gt 0 ] && [ -e "/proc/$first" ]; do
      sleep 0.1
      tenths=$((tenths - 1))
    done
  fi
  { kill -KILL "$session"; wait "$session"; } 2>/dev/null
}

plain_end() {
  stop_wine
  [ -z "$own_prefix" ] || rm -rf "$own_prefix"
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid"; wait "$xvfb_pid"; } 2>/dev/null
}

session_plain() {
  kind="a plain session (no namespaces can be made here)"
  echo "wine-session: no namespaces can be made here; a session that is killed may leave its processes running" >&2
  on_exit plain_end
  [ -n "${DISPLAY:-}" ] || start_xvfb
  [ -z "$template" ] || make_prefix plain
  run_command "$@"
}

check=0
[ "${1:-}" = --check ] && check=1
[ $# -ge 1 ] || { echo "usage: wine-session.sh COMMAND [ARGS...] | --check" >&2; exit 2; }
own_prefix="" xvfb_pid="" template="" layers="" session="" bound=()

[ "${VECTRIM_SESSION_INSIDE:-}" != 1 ] || session_inside "$@"

# Without a prefix of the caller's, a private one is made from the template.
# A prefix of the caller's that Wine is still to make is made out here, so
# that it is the caller's /tmp that keeps it.
[ -z "${WINEPREFIX:-}" ] || mkdir -p "$WINEPREFIX" || fail "cannot make the Wine prefix $WINEPREFIX"
tmpdir="${TMPDIR:-/tmp}"
# Every Wine tool of the session, the command's included, runs without TMPDIR:
# Wine 10 crashes in every process when it is set, and each tool looks for the
# wineserver in the TMPDIR it runs with.
[ -n "${WINEPREFIX:-}" ] || template="$(unset TMPDIR; template_path "$tmpdir")" || exit 1
# The template stays reachable too where it is in /tmp (the last resort of
# template_path, with TMPDIR unset).
keep="$(reachable_tmp_entries "$template" "$@")"
unset TMPDIR
if namespace_options; then session_top "$@"; else session_plain "$@"; fi
