# shellcheck shell=bash
# Shell functions that give Windows programs a private Wine prefix and a
# private X display. Sourced by wine-session.sh and the project's other scripts.
#
#   wine_env_start   sets WINEPREFIX and DISPLAY (only those not already set)
#                    and removes TMPDIR from the environment (see below)
#   wine_env_stop    ends every process of the session and removes the prefix
#
# Wine 10 (Debian 13) crashes in every process when TMPDIR is set in its
# environment, whatever the value; Wine 8 ignores it. The session uses TMPDIR
# for its own few files while it starts, and Wine runs without it.
#
# The template prefix is made once per Wine version and machine, under a lock,
# and holds the settings the programs are run with: Wine's X11 driver does not
# manage windows (without a window manager that makes every window close
# immediate) and a crash ends the process with its exception code instead of
# opening a dialog. It lives in the user's cache folder (XDG_CACHE_HOME, else
# HOME/.cache); where neither can be written, in a folder of the user's own
# under TMPDIR (or /tmp).
#
# A private prefix is made beside the template, in its "sessions" folder, so
# that the Windows system folder (almost all of a prefix's size) can be
# hard-linked instead of copied: making one costs a few milliseconds and no
# space, wherever /tmp, TMPDIR, HOME and the clone are. Where links cannot be
# made, the folder is copied.
#
# Every process of the session (Xvfb, the command, wineserver and Wine's own
# processes, which detach from the process tree) carries the session's mark in
# its environment (see own-processes.sh). A watcher process outside the
# session's process tree waits for the session's shell; when that shell ends
# without cleaning up (killed, as CTest does with a test that runs past its
# time), the watcher ends the session's processes and removes the prefix.

_wine_env_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=own-processes.sh
. "$_wine_env_here/own-processes.sh"

export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: the programs need neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

_wine_env_mark=""
_wine_env_own_prefix=""
_wine_env_own_xvfb=""
_wine_env_xvfb_file=""
_wine_env_watcher=""

_wine_env_fail() {
  echo "wine-env: $*" >&2
  return 1
}

# Wine and its tools, without TMPDIR.
_wine_env_wine() {
  env -u TMPDIR "$@"
}

# A folder that exists and can be written: made if needed, checked by making
# a file in it.
_wine_env_writable_dir() {
  local dir="$1" probe
  mkdir -p "$dir" 2>/dev/null || return 1
  probe="$(mktemp "$dir/.probe.XXXXXX" 2>/dev/null)" || return 1
  rm -f "$probe"
}

# Prints the cache folder for the template and the private prefixes.
_wine_env_cache_dir() {
  local dir tried="" fallback
  for dir in ${XDG_CACHE_HOME:+"$XDG_CACHE_HOME/vectrim"} ${HOME:+"$HOME/.cache/vectrim"}; do
    if _wine_env_writable_dir "$dir"; then
      echo "$dir"
      return 0
    fi
    tried="$tried $dir"
  done
  # A folder of this user's own in the shared temporary folder: made with
  # mode 700 and used only when it is ours and no link.
  fallback="${TMPDIR:-/tmp}/vectrim-cache-$(id -u)"
  mkdir -m 700 "$fallback" 2>/dev/null
  if [ -d "$fallback" ] && [ ! -L "$fallback" ] && [ -O "$fallback" ] && _wine_env_writable_dir "$fallback"; then
    echo "$fallback"
    return 0
  fi
  tried="$tried $fallback"
  _wine_env_fail "no folder for the Wine prefixes can be written (tried:$tried);" \
    "set XDG_CACHE_HOME to a writable folder"
}

# Prints the template prefix's path for a cache folder.
_wine_env_template_path() {
  local cache="$1" version
  # One template per Wine version: a newer Wine updates an older prefix in
  # place, which must not happen through the links into the template.
  version="$(_wine_env_wine wine --version 2>/dev/null | tr -d '()' | tr -c 'A-Za-z0-9.+~\n-' '_')"
  version="${version#wine-}"
  echo "$cache/wine-template-${version:-unknown}"
}

_wine_env_make_template() {
  local template="$1" parent
  [ -f "$template/user.reg" ] && return 0
  parent="$(dirname "$template")"
  _wine_env_writable_dir "$parent" \
    || { _wine_env_fail "cannot write the folder of the Wine template, $parent"; return 1; }
  (
    flock 9
    [ -f "$template/user.reg" ] && exit 0
    tmp="$(mktemp -d "$parent/template.XXXXXX")" || exit 1
    log="$parent/template.log"
    export WINEPREFIX="$tmp"
    {
      _wine_env_wine wineboot -i \
        && _wine_env_wine wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
        && _wine_env_wine wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
      status=$?
      _wine_env_wine wineserver -w
      _wine_env_remove_server_dir "$tmp"
    } >"$log" 2>&1
    if [ "$status" != 0 ] || [ ! -f "$tmp/user.reg" ]; then
      rm -rf "$tmp"
      _wine_env_fail "Wine could not make a new prefix (wineboot or wine failed; its output is in $log)." \
        "Check that Wine runs: scripts/setup.sh installs it."
      exit 1
    fi
    rm -f "$tmp/wineserver"
    mv "$tmp" "$template"
  ) 9>"$parent/template.lock"
}

# The start time of a process (field 22 of /proc/PID/stat): with the pid it
# names one process, also after its pid has been reused.
_wine_env_start_time() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"
  # shellcheck disable=SC2086
  set -- $stat
  echo "${20}"
}

# Removes the prefixes of sessions whose shell is gone and which nothing
# cleaned up (the machine was switched off, or every process of the session
# was killed at once), and ends what is left of them. Only sessions of this
# machine are judged: a cache in a shared HOME can hold other machines' too.
_wine_env_sweep() {
  local sessions="$1" dir host pid started mark
  for dir in "$sessions"/*/; do
    dir="${dir%/}"
    [ -d "$dir" ] || continue
    if read -r host pid started mark 2>/dev/null <"$dir/.vectrim-session"; then
      [ "$host" = "$(uname -n)" ] || continue
      [ "$(_wine_env_start_time "$pid")" = "$started" ] && continue
      own_stop 5 "$mark"
      _wine_env_remove_server_dir "$dir"
      rm -rf "$dir"
    elif [ -n "$(find "$dir" -maxdepth 0 -mmin +10 2>/dev/null)" ]; then
      rm -rf "$dir"
    fi
  done
}

# Fills a new prefix from the template. The Windows system folder is
# hard-linked where the filesystem allows it (Wine only reads it); everything
# else, the registry above all, is a real copy.
_wine_env_fill_prefix() {
  local template="$1" dest="$2" entry
  for entry in "$template"/* "$template"/.update-timestamp; do
    [ -e "$entry" ] || continue
    case "$(basename "$entry")" in drive_c | wineserver) continue ;; esac
    cp -a "$entry" "$dest/" || return 1
  done
  mkdir -p "$dest/drive_c" || return 1
  for entry in "$template"/drive_c/*; do
    if [ "$(basename "$entry")" = windows ]; then
      if ! cp -al "$entry" "$dest/drive_c/" 2>/dev/null; then
        rm -rf "$dest/drive_c/windows"
        cp -a "$entry" "$dest/drive_c/" || return 1
      fi
    else
      cp -a "$entry" "$dest/drive_c/" || return 1
    fi
  done
}

# The file in which Xvfb reports its display: made before the watcher starts,
# so that a watcher that cleans up after a killed session knows it too. Once
# the display is up it holds the display number, the identities of the
# display's socket and lock file (_wine_env_file_id) and Xvfb's pid, for the
# clean-up (_wine_env_remove_x_files).
_wine_env_make_xvfb_file() {
  _wine_env_xvfb_file="$(mktemp "${TMPDIR:-/tmp}/vectrim-xvfb.XXXXXX")"
}

_wine_env_start_xvfb() {
  local out="$_wine_env_xvfb_file" log display_no tries
  command -v Xvfb >/dev/null 2>&1 \
    || { _wine_env_fail "Xvfb is not installed (scripts/setup.sh installs it)"; return 1; }
  [ -n "$out" ] || return 1
  log="$out.log"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out" </dev/null >/dev/null 2>"$log" &
  _wine_env_own_xvfb=$!
  # Ended by the clean-up; the shell need not report how it ended.
  disown "$_wine_env_own_xvfb"
  # Xvfb writes the display number it chose once it is ready for clients.
  tries=300
  while [ "$tries" -gt 0 ] && kill -0 "$_wine_env_own_xvfb" 2>/dev/null; do
    read -r display_no <"$out"
    [ -n "${display_no:-}" ] && break
    sleep 0.1
    tries=$((tries - 1))
  done
  if [ -z "${display_no:-}" ]; then
    _wine_env_fail "Xvfb did not start a display: $(tail -n 1 "$log" 2>/dev/null)"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  echo "$display_no $(_wine_env_file_id "/tmp/.X11-unix/X$display_no")" \
    "$(_wine_env_file_id "/tmp/.X$display_no-lock") $_wine_env_own_xvfb" >"$out"
  export DISPLAY=":$display_no"
}

# A file's identity: its inode and its change time to the nanosecond, or "-"
# when there is no such file. The inode alone does not tell a file from its
# successor: on ext4 a file made just after another was removed from the same
# folder usually gets the freed inode.
_wine_env_file_id() {
  stat -c '%i:%.9Z' "$1" 2>/dev/null || echo -
}

# Removes what an ended Xvfb of the session may have left in /tmp: its
# socket, and its lock file where the build makes one. Xvfb removes both
# itself when it is asked to end; one that was killed leaves them. Another
# session's Xvfb may take the display number as soon as this one's has ended,
# so a file is removed only while it is still the one this session's Xvfb
# made (the same identity). Removing another server's socket would cut that
# display off: the next Xvfb started takes the number (with -displayfd,
# Debian 12's Xvfb makes no lock file; the socket alone holds the display),
# and the Wine programs that other session starts from then on would run on
# the newcomer's display and die with it ("X connection ... broken").
#
# What is left open: a newcomer that replaces a killed Xvfb's socket in the
# moment between the identity check and the removal loses its socket.
_wine_env_remove_x_files() {
  local file="$_wine_env_xvfb_file" display_no socket_id lock_id xvfb
  [ -n "$file" ] || return 0
  if read -r display_no socket_id lock_id xvfb 2>/dev/null <"$file" && [ -n "${xvfb:-}" ]; then
    _wine_env_remove_if_same "/tmp/.X11-unix/X$display_no" "$socket_id"
    _wine_env_remove_if_same "/tmp/.X$display_no-lock" "$lock_id"
  fi
  rm -f "$file" "$file.log"
}

# Removes FILE while it has the identity ID (from _wine_env_file_id).
_wine_env_remove_if_same() {
  [ "$2" != - ] && [ "$(_wine_env_file_id "$1")" = "$2" ] && rm -f "$1"
  return 0
}

# Removes the folders in /tmp where the wineservers of PREFIX kept their
# sockets and locks, once they have ended; Wine leaves the lock behind. Such a
# folder is named for the prefix's device and inode (server-DEV-INO), inside a
# folder of its own (/tmp/wine-XXXXXX; one for each wineserver started, also
# for one that lost a race to start and ended at once) or, with other builds
# of Wine, in /tmp/.wine-UID. Called while the prefix still exists, so that no
# other prefix can have its device and inode.
_wine_env_remove_server_dir() {
  local prefix="$1" name dir
  [ -d "$prefix" ] || return 0
  name="server-$(stat -c '%D' "$prefix" 2>/dev/null)-$(printf '%x' "$(stat -c '%i' "$prefix" 2>/dev/null)")"
  for dir in /tmp/wine-*/"$name" "/tmp/.wine-$(id -u)/$name"; do
    [ -d "$dir" ] && [ ! -L "$dir" ] && [ -O "$dir" ] || continue
    rm -f "$dir/lock" "$dir/socket"
    rmdir "$dir" 2>/dev/null
    case "$dir" in /tmp/wine-*) rmdir "${dir%/*}" 2>/dev/null ;; esac
  done
  return 0
}

# The watcher: waits until the session's shell has ended and then ends
# whatever is left of the session. It is started outside the shell's process
# tree (its parent ends at once), so that killing the tree leaves it running,
# and it ignores the signals that end the session. A shell that is gone but
# not yet reaped by its parent (a zombie) counts as ended.
_wine_env_watch() {
  local owner="$1" started="$2" stat nap=""
  trap '' INT TERM HUP
  trap '[ -z "$nap" ] || kill -KILL "$nap" 2>/dev/null; exit 0' USR1
  # What the watcher starts does not carry the mark, so that the clean-up
  # does not wait for the watcher's own sleep.
  unset "$_wine_env_mark"
  while read -r stat <"/proc/$owner/stat"; do
    stat="${stat##*) }"
    # shellcheck disable=SC2086
    set -- $stat
    [ "$1" != Z ] && [ "${20}" = "$started" ] || break
    sleep 0.2 &
    nap=$!
    wait "$nap"
    nap=""
  done 2>/dev/null
  _wine_env_cleanup
  _wine_env_remove_x_files
}

_wine_env_cleanup() {
  if [ -n "$_wine_env_own_prefix" ] && [ -d "$_wine_env_own_prefix" ]; then
    WINEPREFIX="$_wine_env_own_prefix" _wine_env_wine wineserver -k >/dev/null 2>&1
    WINEPREFIX="$_wine_env_own_prefix" timeout 10 env -u TMPDIR wineserver -w >/dev/null 2>&1
  fi
  own_stop 5 "$_wine_env_mark"
  if [ -n "$_wine_env_own_prefix" ]; then
    _wine_env_remove_server_dir "$_wine_env_own_prefix"
    rm -rf "$_wine_env_own_prefix"
  fi
}

wine_env_start() {
  local cache template sessions
  if [ -n "$_wine_env_mark" ]; then
    _wine_env_fail "a session is already running in this shell"
    return 1
  fi
  command -v wine >/dev/null 2>&1 \
    || { _wine_env_fail "wine is not installed (scripts/setup.sh installs it)"; return 1; }
  _wine_env_mark="$(own_mark_new VECTRIM_WINE_SESSION)"
  export "$_wine_env_mark=1"

  if [ -z "${WINEPREFIX:-}" ]; then
    # VECTRIM_WINE_TEMPLATE names a template of the caller's; the private
    # prefixes go beside it where that can be written, else into the cache.
    template="${VECTRIM_WINE_TEMPLATE:-}"
    if [ -n "$template" ] && _wine_env_writable_dir "$(dirname "$template")/sessions"; then
      sessions="$(dirname "$template")/sessions"
    else
      cache="$(_wine_env_cache_dir)" || { wine_env_stop; return 1; }
      [ -n "$template" ] || template="$(_wine_env_template_path "$cache")"
      sessions="$cache/sessions"
      _wine_env_writable_dir "$sessions" \
        || { _wine_env_fail "cannot write the folder for private Wine prefixes, $sessions"; wine_env_stop; return 1; }
    fi
    _wine_env_sweep "$sessions"
    _wine_env_own_prefix="$(mktemp -d "$sessions/wine.XXXXXX")" \
      || { _wine_env_fail "cannot make a private Wine prefix in $sessions"; wine_env_stop; return 1; }
    # Who owns the prefix, for the sweep above: machine, shell, its start
    # time, and the session's mark.
    echo "$(uname -n) $$ $(_wine_env_start_time $$) $_wine_env_mark" >"$_wine_env_own_prefix/.vectrim-session"
  fi

  if [ -z "${DISPLAY:-}" ]; then
    _wine_env_make_xvfb_file || { _wine_env_fail "cannot make a file in ${TMPDIR:-/tmp}"; wine_env_stop; return 1; }
  fi
  _wine_env_watcher="$( (_wine_env_watch "$$" "$(_wine_env_start_time $$)" </dev/null >/dev/null 2>&1 & echo $!) )"

  if [ -z "${DISPLAY:-}" ]; then
    _wine_env_start_xvfb || { wine_env_stop; return 1; }
  fi
  if [ -n "$_wine_env_own_prefix" ]; then
    _wine_env_make_template "$template" || { wine_env_stop; return 1; }
    if ! _wine_env_fill_prefix "$template" "$_wine_env_own_prefix"; then
      _wine_env_fail "cannot copy the Wine template $template into $_wine_env_own_prefix"
      wine_env_stop
      return 1
    fi
    export WINEPREFIX="$_wine_env_own_prefix"
  fi
  unset TMPDIR
  return 0
}

# Checks that a Windows program runs in the session: Wine's own command
# interpreter prints a word.
wine_env_check() {
  local out status
  out="$(timeout 120 wine cmd.exe /c echo vectrim-wine-ok 2>&1)"
  status=$?
  case "$out" in
    *vectrim-wine-ok*) return 0 ;;
  esac
  _wine_env_fail "Wine cannot run a program (wine cmd.exe exited with $status): $(tail -n 1 <<<"$out")" \
    "Check the Wine installation: scripts/setup.sh installs it."
}

wine_env_stop() {
  local stat
  [ -n "$_wine_env_mark" ] || return 0
  # A second signal must not cut the clean-up short.
  trap '' INT TERM HUP
  # The watcher is left out of the clean-up below and told to end after it.
  OWN_KEEP="$_wine_env_watcher" _wine_env_cleanup
  if [ -n "$_wine_env_own_xvfb" ]; then
    while kill -0 "$_wine_env_own_xvfb" 2>/dev/null; do sleep 0.05; done
  fi
  _wine_env_remove_x_files
  if [ -n "$_wine_env_watcher" ]; then
    kill -USR1 "$_wine_env_watcher" 2>/dev/null
    # Ended once it is a zombie: its parent is init, which may reap it late.
    while read -r stat <"/proc/$_wine_env_watcher/stat" && [[ "${stat##*) }" != Z* ]]; do
      sleep 0.05
    done 2>/dev/null
  fi
  unset "$_wine_env_mark"
  _wine_env_mark=""
  _wine_env_own_prefix=""
  _wine_env_own_xvfb=""
  _wine_env_xvfb_file=""
  _wine_env_watcher=""
}
