# shellcheck shell=bash
# The template Wine prefix of the sessions (sourced by wine-session.sh).
#
# It is made once per Wine version, under a lock, in the user's cache folder
# (XDG_CACHE_HOME, else HOME/.cache; where neither can be written, a folder of
# the user's own under TMPDIR or /tmp), or where VECTRIM_WINE_TEMPLATE names.
# It runs Wine as the session does, without TMPDIR (see wine-session.sh).
# Its settings: Wine's X11 driver does not manage windows (without a window
# manager that makes every window close at once) and a crash ends the process
# with its exception code instead of opening a dialog.
#
#   template_path TMPDIR   prints the template's path; TMPDIR is the
#                          caller's (or /tmp), for the last resort
#   template_make PATH     makes it unless it is there
#   template_copy PATH     a private prefix beside it, in $own_prefix: the
#                          Windows folder (almost all of the size, which Wine
#                          only reads) hard-linked, the rest copied. The
#                          session holds a lock on it (fd 8), which the kernel
#                          drops when the last process of the session has
#                          ended; a copy whose lock nobody holds is removed.

# Debian's Wine keeps a server's socket and lock in a folder of /tmp that it
# names in the prefix (Wine elsewhere in /tmp/.wine-UID, which all servers of
# the user share):  server_folder PREFIX  prints its name.
server_folder() {
  local name
  name="$(cat "$1/wineserver" 2>/dev/null)"
  [[ "$name" =~ ^wine-[A-Za-z0-9]+$ ]] && echo "$name"
}

template_fail() { echo "wine-session: $*" >&2; return 1; }

# What a filesystem has left, in KB, when Wine could not make a prefix there,
# below which it was full: no file Wine writes fits any more.
template_room=4096

template_writable() {
  mkdir -p "$1" 2>/dev/null && [ -w "$1" ] && [ -x "$1" ]
}

template_path() {
  local dir fallback version tmpdir="$1"
  [ -z "${VECTRIM_WINE_TEMPLATE:-}" ] || { echo "$VECTRIM_WINE_TEMPLATE"; return 0; }
  # One template per Wine version: a newer Wine updates an older prefix in
  # place, which must not happen to the files the copies link to.
  version="$(wine --version 2>/dev/null | tr -d '()' | tr -c 'A-Za-z0-9.+~\n-' '_')"
  version="${version#wine-}"
  for dir in ${XDG_CACHE_HOME:+"$XDG_CACHE_HOME/vectrim"} ${HOME:+"$HOME/.cache/vectrim"}; do
    template_writable "$dir" && { echo "$dir/wine-template-${version:-unknown}"; return 0; }
  done
  # Used only when it is ours and no link.
  fallback="$tmpdir/vectrim-cache-$(id -u)"
  mkdir -m 700 "$fallback" 2>/dev/null
  if [ -d "$fallback" ] && [ ! -L "$fallback" ] && [ -O "$fallback" ] && template_writable "$fallback"; then
    echo "$fallback/wine-template-${version:-unknown}"
    return 0
  fi
  template_fail "no folder for the Wine prefixes can be written (tried the cache folder and $fallback);" \
    "set XDG_CACHE_HOME to a writable folder"
}

template_make() {
  local template="$1" parent
  [ -f "$template/user.reg" ] && return 0
  command -v wine >/dev/null 2>&1 || template_fail "wine is not installed (scripts/setup.sh installs it)" || return 1
  parent="$(dirname "$template")"
  template_writable "$parent" || template_fail "cannot write the folder of the Wine template, $parent" || return 1
  (
    flock 7
    [ -f "$template/user.reg" ] && exit 0
    # Half-made templates of sessions killed meanwhile: only the lock's
    # holder makes one.
    rm -rf "$parent"/template.??????/
    tmp="$(mktemp -d "$parent/template.XXXXXX")" || exit 1
    export WINEPREFIX="$tmp"
    {
      wineboot -i \
        && wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
        && wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
      status=$?
      wineserver -w
    } >"$parent/template.log" 2>&1
    # The ended server's folder goes with the name the prefix keeps of it,
    # whether the prefix was made or not.
    server="$(server_folder "$tmp")" && rm -rf "/tmp/$server"
    if [ "$status" != 0 ] || [ ! -f "$tmp/user.reg" ]; then
      # Wine says nothing of a full disk (nor can its log be written): the
      # space left is measured before the half-made prefix goes.
      free="$(stat -f -c '%a %S' "$tmp" 2>/dev/null)" && free=$((${free% *} * ${free#* } / 1024)) || free=""
      rm -rf "$tmp"
      if [ -n "$free" ] && [ "$free" -lt "$template_room" ]; then
        template_fail "No space left on device: the filesystem of $parent was full (${free} KB free)" \
          "as Wine made a new prefix there, which takes several hundred MB. Free some space there," \
          "or set XDG_CACHE_HOME to a folder on a disk with room."
      elif [ -s "$parent/template.log" ]; then
        template_fail "Wine could not make a new prefix (its output is in $parent/template.log)." \
          "Check that Wine runs: scripts/setup.sh installs it."
      else
        template_fail "Wine could not make a new prefix in $parent, and said nothing." \
          "Check that Wine runs: scripts/setup.sh installs it."
      fi
      exit 1
    fi
    rm -f "$tmp/wineserver"
    mv "$tmp" "$template"
  ) 7>"$parent/template.lock"
}

template_copy() {
  local sessions entry
  sessions="$(dirname "$1")/sessions"
  mkdir -p "$sessions" || template_fail "cannot write the folder for private Wine prefixes, $sessions" || return 1
  for entry in "$sessions"/*/; do
    [ ! -e "$entry.lock" ] || flock -n "$entry.lock" rm -rf "$entry" 2>/dev/null
  done
  own_prefix="$(mktemp -d "$sessions/wine.XXXXXX")" \
    || template_fail "cannot make a private Wine prefix in $sessions" || return 1
  # Locked before it has its name, so that no other session takes it for ended.
  exec 8>"$own_prefix/.lock.new" && flock 8 && mv "$own_prefix/.lock.new" "$own_prefix/.lock" || return 1
  for entry in "$1"/* "$1"/.update-timestamp; do
    case "${entry##*/}" in drive_c) ;; *) cp -a "$entry" "$own_prefix/" || return 1 ;; esac
  done
  mkdir "$own_prefix/drive_c" || return 1
  for entry in "$1"/drive_c/*; do
    if [ "${entry##*/}" = windows ]; then
      cp -al "$entry" "$own_prefix/drive_c/" 2>/dev/null \
        || { rm -rf "$own_prefix/drive_c/windows"; cp -a "$entry" "$own_prefix/drive_c/"; } || return 1
    else
      cp -a "$entry" "$own_prefix/drive_c/" || return 1
    fi
  done
}
