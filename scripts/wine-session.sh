#!/usr/bin/env bash
# Runs a command in a Wine session:  wine-session.sh [--] COMMAND [ARGS...]
#                                    wine-session.sh --check | --help
#
# The command gets a private Wine prefix unless WINEPREFIX is set, and a
# private Xvfb display unless DISPLAY is set, and the signal dispositions the
# caller gave the session. The exit code is the command's; 128 + the signal's
# number when a signal ended the session.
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

usage() {
  cat <<'EOF'
usage: wine-session.sh [--] COMMAND [ARGS...]   run COMMAND in a Wine session
       wine-session.sh --check                 say which kind of session this machine gives
       wine-session.sh --help
A private Wine prefix unless WINEPREFIX is set, a private Xvfb display unless
DISPLAY is set; the exit status is COMMAND's. See README.md, "Wine sessions".
EOF
}

# What an interrupted session gives the command to end (then it is killed),
# and then Wine to save a prefix of the caller's, in seconds each.
end_wait=10

# The signals whose dispositions a shell changes for what it starts: a
# background job of a shell without job control ignores INT and QUIT, and a
# signal the shell traps is reset to the default. The session's processes
# and the command get the caller's dispositions of them: those the caller
# ignores ($ignored_signals, a comma list, read as the session starts)
# ignored, the others the default.
session_signals=(HUP INT QUIT TERM)
caller_ignored_signals() {
  local signal list=""
  # Before the script sets a trap, trap -p names those ignored as it started
  # (bash ignores QUIT of its own, which /proc shows).
  for signal in "${session_signals[@]}"; do
    [ "$(trap -p "$signal")" != "trap -- '' SIG$signal" ] || list+=",$signal"
  done
  printf '%s' "${list#,}"
}
# with_caller_signals COMMAND [ARGS...] &  runs COMMAND with them, as a
# background job: env resets what the job's shell cannot, and the job is
# COMMAND itself (exec), so that no shell of it notes how COMMAND ended.
with_caller_signals() {
  local signal default="" ignore=""
  for signal in "${session_signals[@]}"; do
    case ",$ignored_signals," in
      *",$signal,"*) ignore+=",$signal" ;;
      *) default+=",$signal" ;;
    esac
  done
  exec env ${default:+"--default-signal=${default#,}"} ${ignore:+"--ignore-signal=${ignore#,}"} "$@"
}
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
# once; it keeps the standard input. It is started through a shell's exec,
# with the caller's signal dispositions; a program, not a function or builtin
# of this script. The status of a command that a signal ended is 128 + its
# number, without the shell's note of it ("Killed").
run_command() {
  export WINEDLLOVERRIDES="$command_overrides"
  if [ "$check" = 1 ]; then
    out="$(timeout 120 wine cmd.exe /c echo vectrim-wine-ok 2>&1)"
    case "$out" in *vectrim-wine-ok*) echo "wine-session: $kind"; return 0 ;; esac
    fail "Wine cannot run a program: $(tail -n 1 <<<"$out"). Check the installation: scripts/setup.sh installs it."
  fi
  case "$1" in
    */*) ;;
    *) type -P -- "$1" >/dev/null || { echo "wine-session: $1: command not found" >&2; return 127; } ;;
  esac
  with_caller_signals "$BASH" -c 'exec "$@"' wine-session "$@" <&0 &
  command_pid=$!
  # Past the wait only when the command has ended (an interrupt's trap
  # exits): its number is no longer its own.
  wait "$command_pid" 2>/dev/null
  set -- "$?"
  command_pid=""
  return "$1"
}

# running PID: whether the process runs (and is no zombie).
running() {
  local stat
  [ -n "$1" ] && stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"
  [ "${stat%% *}" != Z ]
}

# The command, when the session ends before it (interrupted by the signal
# $1): INT and QUIT, which a Ctrl-C gives the whole process group, have
# reached it already; another signal is passed on. It has end_wait seconds to
# end, then it is killed.
end_command() {
  local tenths=$((end_wait * 10))
  running "$command_pid" || return 0
  case "$1" in INT | QUIT | "") ;; *) kill -s "$1" "$command_pid" 2>/dev/null ;; esac
  while [ "$tenths" -gt 0 ] && running "$command_pid"; do
    sleep 0.1
    tenths=$((tenths - 1))
  done
  kill -KILL "$command_pid" 2>/dev/null
  wait "$command_pid" 2>/dev/null
}

# prefix_server PREFIX  whether a wineserver runs for PREFIX, among the
# processes this one sees, and prints its folder: its working folder, which
# Wine names server-DEV-INO after the prefix's device and inode, in hex. While
# it loads or saves the registry (as it does when it ends) it works in the
# prefix itself: it runs all the same, its folder unnamed.
prefix_server() {
  local id proc comm folder
  id="$(stat -L -c '%D %i' "$1" 2>/dev/null)" || return 1
  id="server-${id% *}-$(printf '%x' "${id#* }")"
  for proc in /proc/[0-9]*; do
    read -r comm 2>/dev/null <"$proc/comm" || continue
    case "$comm" in wineserver*) ;; *) continue ;; esac
    folder="$(readlink "$proc/cwd" 2>/dev/null)" || continue
    [ "${folder##*/}" != "$id" ] || { printf '%s\n' "$folder"; return 0; }
    [ ! "$proc/cwd" -ef "$1" ] || return 0
  done
  return 1
}

# Ends the session's Wine programs; its wineserver saves the prefix's registry
# as it ends. Where no server runs for the prefix, none is asked to (a
# wineserver -k would start by making a folder of its own); nor is one of the
# caller's that ran before the session. The server's folder, where an ended
# server leaves its lock, is removed; its name is read once the server has
# ended, as the prefix has it then; a folder of the caller's that the
# session reaches is left as it is.
stop_wine() {
  local server entry
  [ -n "${WINEPREFIX:-}" ] && [ -z "$outer_server" ] || return 0
  if prefix_server "$WINEPREFIX" >/dev/null; then
    wineserver -k 2>/dev/null
    timeout "$end_wait" wineserver -w 2>/dev/null
  fi
  server="$(server_folder "$WINEPREFIX")" || return 0
  for entry in "${bound[@]}"; do [ "$entry" != "$server" ] || return 0; done
  rm -rf "/tmp/$server"
}

# server_place PREFIX  prints the folder of /tmp in which the session's Wine
# tools, which run without TMPDIR, look for the prefix's server: the one the
# prefix names (Debian's Wine), else .wine-UID (Wine's own layout, where all
# servers of the user have their folders).
server_place() {
  server_folder "$1" || echo ".wine-$(id -u)"
}

# Whether the folder $1 is one of Wine's own server folders: wine-XXXXXX
# (Debian's Wine makes one for every tool where it cannot name it in the
# prefix, a read-only one) with nothing in it but server-DEV-INO folders.
wine_server_folder() {
  local entry
  [[ "${1##*/}" =~ ^wine-[A-Za-z0-9]{6}$ ]] && [ -d "$1" ] && [ ! -L "$1" ] || return 1
  for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    [[ "${entry##*/}" =~ ^server-[0-9a-f]+-[0-9a-f]+$ ]] && [ -d "$entry" ] && [ ! -L "$entry" ] || return 1
  done
}

# What the command left in the session's private /tmp goes with it: every
# entry that is neither the caller's nor the session's own is named.
report_dropped() {
  local entry
  local -A own=([.X11-unix]=1 [".X${DISPLAY#:}-lock"]=1 [".wine-$(id -u)"]=1)
  for entry in "${bound[@]}" "${layers#/tmp/}" "$(server_folder "${WINEPREFIX:-}")"; do [ -z "$entry" ] || own[$entry]=1; done
  for entry in /tmp/* /tmp/.[!.]* /tmp/..?*; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    if [ -n "${own[${entry#/tmp/}]:-}" ] || wine_server_folder "$entry"; then continue; fi
    echo "wine-session: dropped with the session's /tmp: $entry" >&2
  done
}

# The namespace's first process, interrupted (by the top process, which
# passes on the signal it got, or by a Ctrl-C to the process group): the
# command ends first, then a prefix of the caller's is saved.
inside_interrupted() {
  trap '' HUP INT QUIT TERM
  end_command "$1"
  [ -n "$template" ] || stop_wine
  exit $((128 + $(kill -l "$1")))
}

session_inside() {
  local name keep="$VECTRIM_SESSION_KEEP" server="$VECTRIM_SESSION_SERVER" status signal
  kind="$VECTRIM_SESSION_KIND" template="$VECTRIM_SESSION_TEMPLATE" ignored_signals="$VECTRIM_SESSION_IGNORED"
  unset VECTRIM_SESSION_INSIDE VECTRIM_SESSION_KIND VECTRIM_SESSION_TEMPLATE VECTRIM_SESSION_KEEP \
    VECTRIM_SESSION_SERVER VECTRIM_SESSION_IGNORED
  for signal in HUP INT TERM; do
    # shellcheck disable=SC2064
    trap "inside_interrupted $signal" "$signal"
  done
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
  # The folder of a server of the caller's that runs for the prefix, where
  # the command's Wine looks for it.
  if [ -n "$server" ] && name="$(server_place "$WINEPREFIX")" && [ ! -e "/tmp/$name" ]; then
    case "$server" in /tmp/*) server="/proc/self/fd/9/${server#/tmp/}" ;; esac
    mkdir "/tmp/$name" && mount --rbind -c "$server" "/tmp/$name" \
      || fail "cannot reach the Wine server of $WINEPREFIX in the session"
    bound+=("$name")
  fi
  exec 9<&-
  # Xvfb compiles its keymaps there, named for the display: every session is :0.
  [ -d /var/lib/xkb ] && mount -t tmpfs tmpfs /var/lib/xkb
  [ -n "${DISPLAY:-}" ] || start_xvfb
  [ -z "$template" ] || make_prefix namespace
  run_command "$@"
  status=$?
  # A prefix of the caller's keeps what its wineserver has still to save (a
  # server of the caller's runs outside the namespace: this one sees none).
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
  with_caller_signals VECTRIM_SESSION_INSIDE=1 VECTRIM_SESSION_KIND="$kind" VECTRIM_SESSION_TEMPLATE="$template" \
    VECTRIM_SESSION_KEEP="$keep" VECTRIM_SESSION_SERVER="$outer_folder" VECTRIM_SESSION_IGNORED="$ignored_signals" \
    setpriv --pdeathsig KILL unshare "${ns[@]}" -- "$BASH" "$here/wine-session.sh" "$@" <&0 &
  session=$!
  on_exit session_end
  wait "$session"
  status=$?
  session=""
  exit "$status"
}

# An interrupted session: the namespace's first process gets the signal (it
# ends the command and stops a prefix's wineserver of the caller's, which
# saves it), and the time it gives both, end_wait seconds each, and one more;
# then unshare, which blocks INT and TERM, is killed, and --kill-child ends
# the rest.
session_end() {
  local first tenths=$(((2 * end_wait + 1) * 10))
  [ -n "$session" ] || return 0
  first=""
  # One line without a line end: read fails at its end, having read it.
  read -r first _ <"/proc/$session/task/$session/children" 2>/dev/null || :
  if [ -n "$first" ] && kill -s "${on_exit_signal:-TERM}" "$first" 2>/dev/null; then
    while [ "$tenths" -gt 0 ] && [ -e "/proc/$first" ]; do
      sleep 0.1
      tenths=$((tenths - 1))
    done
  fi
  { kill -KILL "$session"; wait "$session"; } 2>/dev/null
}

# The plain session's end: the command first, when the session is
# interrupted; then Wine, which saves a prefix of the caller's; then what the
# session made.
plain_end() {
  end_command "$on_exit_signal"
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

# A server that runs for a prefix of the caller's outside the session (a Wine
# program of the caller's open on it) is the one the command's Wine reaches:
# a second one for the prefix, behind the session's /tmp, would save over
# what the first saves, or the first over it. The session's Wine looks for it
# in the folder of /tmp that server_place names: a namespace session binds
# the server's folder there ($outer_folder), a plain one reaches it where it
# is there already. Where neither can, the session refuses and says how to stop
# that server. $outer_server is its working folder.
outer_server_reachable() {
  local name folder="${outer_server%/*}" stop
  name="$(server_place "$WINEPREFIX")" && [ -S "$outer_server/socket" ] \
    && { [ "$folder" = "/tmp/$name" ] || [ "$1" = namespace ]; } && { outer_folder="$folder"; return 0; }
  stop="WINEPREFIX=$(printf '%q' "$WINEPREFIX")"
  [ "${folder%/*}" = /tmp ] || stop+=" TMPDIR=$(printf '%q' "${folder%/*}")"
  fail "a Wine server runs for the prefix $WINEPREFIX outside this session (in $folder), which the" \
    "session's Wine cannot reach; a second server for it would lose what one of them saves. End the Wine" \
    "programs open on it, or stop it: $stop wineserver -k"
}

check=0
case "${1-}" in
  --check) check=1 ;;
  --help | -h) usage; exit 0 ;;
  --) shift ;;
  -*) echo "wine-session: unknown option $1" >&2; usage >&2; exit 2 ;;
esac
[ "$check" = 1 ] || [ $# -ge 1 ] || { usage >&2; exit 2; }
own_prefix="" xvfb_pid="" template="" layers="" session="" bound=() command_pid=""
outer_server="" outer_folder=""

[ "${VECTRIM_SESSION_INSIDE:-}" != 1 ] || session_inside "$@"

ignored_signals="$(caller_ignored_signals)"
# Without a prefix of the caller's, a private one is made from the template.
# A prefix of the caller's that Wine is still to make is made out here, so
# that it is the caller's /tmp that keeps it.
[ -z "${WINEPREFIX:-}" ] || mkdir -p "$WINEPREFIX" || fail "cannot make the Wine prefix $WINEPREFIX"
[ -z "${WINEPREFIX:-}" ] || outer_server="$(prefix_server "$WINEPREFIX")"
tmpdir="${TMPDIR:-/tmp}"
# Every Wine tool of the session, the command's included, runs without TMPDIR:
# Wine 10 crashes in every process when it is set, and each tool looks for the
# wineserver in the TMPDIR it runs with.
[ -n "${WINEPREFIX:-}" ] || template="$(unset TMPDIR; template_path "$tmpdir")" || exit 1
# The template stays reachable too where it is in /tmp (the last resort of
# template_path, with TMPDIR unset).
keep="$(reachable_tmp_entries "$template" "$@")"
unset TMPDIR
if namespace_options; then
  [ -z "$outer_server" ] || outer_server_reachable namespace
  # The inside parses the arguments again: a command named like an option
  # stays the command.
  if [ "$check" = 1 ]; then session_top --check; else session_top -- "$@"; fi
else
  [ -z "$outer_server" ] || outer_server_reachable plain
  session_plain "$@"
fi
