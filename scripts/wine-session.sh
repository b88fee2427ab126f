#!/usr/bin/env bash
# Runs a command in a Wine session:  wine-session.sh COMMAND [ARGS...]
#                                    wine-session.sh --check
#
# The command gets a private Wine prefix unless WINEPREFIX is set, and a
# private Xvfb display unless DISPLAY is set. It runs without TMPDIR in its
# environment: Wine 10 crashes in every process when TMPDIR is set. The exit
# code is the command's; 128 + the signal's number when a signal ended it.
#
# Where Linux allows it, a session is a set of namespaces of its own (util-linux
# unshare): PID, mount and, with a private display, network. As root that
# needs nothing more; an ordinary user needs unprivileged user namespaces
# (Debian's default), through which it is root of its session only. The
# kernel then owns the session's end: when the command ends, or this script is
# interrupted or killed (SIGKILL, as CTest ends a test past its time; the
# namespace's first process gets SIGKILL with it), every process of the
# session ends, wineserver and Wine's detached processes included, and its
# private mounts are gone. /tmp inside is a private tmpfs, so Xvfb's socket,
# wineserver's folder and the private prefix (an overlay of the template) go
# with it. What the caller keeps under /tmp stays reachable: every /tmp entry
# that the command's arguments, its environment (PATH-like lists included),
# its working folder or this clone name is bound in from outside. The private
# display is :0 of the session's own network namespace: X clients connect to
# the abstract socket first, and abstract sockets belong to the namespace.
# A display of the caller's (DISPLAY set, a desktop's or one over TCP) keeps
# the caller's network, and its socket folder and authority file are bound in
# like the rest.
#
# Where no namespace can be made (a container without the rights), a plain
# session runs instead: its own Xvfb (-displayfd) ended by its pid, and
# `wineserver -k` then `-w` for its own prefix, which is then removed. There
# a killed session may leave processes; it says so on standard error.
#
# --check runs a Windows program in a session and says which kind of session
# this machine gives, or what failed.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: the programs need neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# shellcheck source=wine-template.sh
. "$here/wine-template.sh"

fail() { echo "wine-session: $*" >&2; exit 1; }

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
  local layers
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
  if [ "$check" = 1 ]; then
    out="$(timeout 120 env -u TMPDIR wine cmd.exe /c echo vectrim-wine-ok 2>&1)"
    case "$out" in *vectrim-wine-ok*) echo "wine-session: $kind"; return 0 ;; esac
    fail "Wine cannot run a program: $(tail -n 1 <<<"$out"). Check the installation: scripts/setup.sh installs it."
  fi
  env -u TMPDIR "$@" <&0 &
  wait "$!"
}

check=0
[ "${1:-}" = --check ] && check=1
[ $# -ge 1 ] || { echo "usage: wine-session.sh COMMAND [ARGS...] | --check" >&2; exit 2; }
own_prefix="" xvfb_pid="" template=""

if [ "${VECTRIM_SESSION_INSIDE:-}" = 1 ]; then
  # The namespace's first process: private mounts, then the session. What
  # the top process found out comes in its environment.
  kind="$VECTRIM_SESSION_KIND" template="$VECTRIM_SESSION_TEMPLATE"
  unset VECTRIM_SESSION_INSIDE VECTRIM_SESSION_KIND VECTRIM_SESSION_TEMPLATE
  mount --make-rprivate / 2>/dev/null || mount --make-rprivate /tmp 2>/dev/null
  mount -t proc proc /proc
  keep=("$PWD" "$here" "$@")
  while IFS= read -r -d '' entry; do
    IFS=: read -r -a paths <<<"${entry#*=}"
    keep+=("${paths[@]}")
  done < <(env -0)
  [ -n "${DISPLAY:-}" ] && keep+=(/tmp/.X11-unix)
  exec 9</tmp
  mount -t tmpfs -o mode=1777 tmpfs /tmp || fail "cannot mount a private /tmp"
  for path in "${keep[@]}"; do
    case "$path" in /tmp/?*) ;; *) continue ;; esac
    name="${path#/tmp/}"
    name="${name%%/*}"
    # The caller's X sockets only for the caller's display.
    [ "$name" != .X11-unix ] || [ -n "${DISPLAY:-}" ] || continue
    [ ! -e "/tmp/$name" ] && [ -e "/proc/self/fd/9/$name" ] || continue
    if [ -d "/proc/self/fd/9/$name" ]; then mkdir "/tmp/$name"; else : >"/tmp/$name"; fi
    mount --rbind -c "/proc/self/fd/9/$name" "/tmp/$name" || fail "cannot reach /tmp/$name in the session"
  done
  exec 9<&-
  # Xvfb compiles its keymaps there, named for the display: every session is :0.
  [ -d /var/lib/xkb ] && mount -t tmpfs tmpfs /var/lib/xkb
  [ -n "${DISPLAY:-}" ] || start_xvfb
  [ -z "$template" ] || make_prefix namespace
  run_command "$@"
  status=$?
  # A prefix of the caller's keeps what its wineserver has still to save.
  [ -n "$template" ] || { wineserver -k; wineserver -w; } 2>/dev/null
  # The kernel ends the rest with this process; a copied prefix is removed
  # once nothing runs in it any more.
  case "$own_prefix" in "" | /tmp/*) exit "$status" ;; esac
  kill -KILL -1 2>/dev/null
  rm -rf "$own_prefix"
  exit "$status"
fi

# Without a prefix of the caller's, a private one is made from the template.
# A prefix of the caller's that Wine is still to make is made out here, so
# that it is the caller's /tmp that keeps it.
if [ -z "${WINEPREFIX:-}" ]; then
  template="$(template_path)" || exit 1
else
  mkdir -p "$WINEPREFIX" || fail "cannot make the Wine prefix $WINEPREFIX"
fi
# Which namespaces this machine gives: the caller's display keeps its network.
ns=(--pid --fork --kill-child --mount)
[ -n "${DISPLAY:-}" ] || ns+=(--net)
kind="namespaces (PID, mount, network) as root"
[ -z "${DISPLAY:-}" ] || kind="namespaces (PID, mount; the caller's network for its display) as root"
if [ "$(id -u)" != 0 ]; then
  ns=(--user --map-root-user "${ns[@]}")
  kind="${kind% as root} through a user namespace"
fi
if unshare "${ns[@]}" true 2>/dev/null \
  || { ns+=(--propagation unchanged); unshare "${ns[@]}" true 2>/dev/null; }; then
  # A chroot whose / is no mount point needs the propagation unchanged; the
  # session then makes its mounts private itself.
  VECTRIM_SESSION_INSIDE=1 VECTRIM_SESSION_KIND="$kind" VECTRIM_SESSION_TEMPLATE="$template" \
    setpriv --pdeathsig KILL unshare "${ns[@]}" -- "$BASH" "$here/wine-session.sh" "$@" <&0 &
  session=$!
  for signal in HUP:129 INT:130 TERM:143; do
    # shellcheck disable=SC2064
    trap "kill -KILL $session 2>/dev/null; wait $session; exit ${signal#*:}" "${signal%:*}"
  done
  wait "$session"
  exit
fi

kind="a plain session (no namespaces can be made here)"
echo "wine-session: no namespaces can be made here; a session that is killed may leave its processes running" >&2
cleanup() {
  trap '' INT TERM HUP
  if [ -n "$own_prefix" ]; then
    wineserver -k 2>/dev/null
    timeout 10 wineserver -w 2>/dev/null
    # Debian's Wine names its server's folder in /tmp there; the ended
    # server leaves its lock in it.
    server="$(cat "$own_prefix/wineserver" 2>/dev/null)"
    [[ "$server" =~ ^wine-[A-Za-z0-9]+$ ]] && rm -rf "/tmp/$server"
    rm -rf "$own_prefix"
  fi
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid"; wait "$xvfb_pid"; } 2>/dev/null
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
[ -n "${DISPLAY:-}" ] || start_xvfb
[ -z "$template" ] || make_prefix plain
run_command "$@"
