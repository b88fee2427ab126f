# Shell functions that give Windows programs a private Wine prefix and a
# private X display. Sourced by wine-run.sh and the project's other scripts.
#
#   wine_env_start   sets WINEPREFIX and DISPLAY (only those not already set)
#   wine_env_stop    ends what wine_env_start started and removes the prefix
#
# The template prefix is made once per machine, under a lock, and holds the
# settings the programs are run with: Wine's X11 driver does not manage windows
# (without a window manager that makes every window close immediate) and a
# crash ends the process with its exception code instead of opening a dialog.

VECTRIM_WINE_TEMPLATE="${VECTRIM_WINE_TEMPLATE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/vectrim/wine-template}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers: the programs need neither.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

_wine_env_own_prefix=""
_wine_env_own_xvfb=""

_wine_env_make_template() {
  local parent tmp
  parent="$(dirname "$VECTRIM_WINE_TEMPLATE")"
  mkdir -p "$parent" || return 1
  (
    flock 9
    [ -d "$VECTRIM_WINE_TEMPLATE" ] && exit 0
    tmp="$(mktemp -d "$parent/template.XXXXXX")" || exit 1
    export WINEPREFIX="$tmp"
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    if [ ! -f "$tmp/user.reg" ]; then
      echo "wine-env: could not create a Wine prefix" >&2
      rm -rf "$tmp"
      exit 1
    fi
    mv "$tmp" "$VECTRIM_WINE_TEMPLATE"
  ) 9>"$parent/template.lock"
}

_wine_env_start_xvfb() {
  local fifo_dir display_no
  fifo_dir="$(mktemp -d)" || return 1
  mkfifo "$fifo_dir/fd"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo_dir/fd" >/dev/null 2>&1 &
  _wine_env_own_xvfb=$!
  # Xvfb writes the display number it chose once it is ready for clients.
  read -r -t 30 display_no <"$fifo_dir/fd"
  rm -rf "$fifo_dir"
  if [ -z "${display_no:-}" ]; then
    echo "wine-env: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$display_no"
}

# Copies the template into a new prefix. The Windows system folder (almost all
# of the prefix's size) is hard-linked: Wine only reads it. Everything else,
# the registry above all, is a real copy.
_wine_env_copy_template() {
  local dest="$1" entry
  for entry in "$VECTRIM_WINE_TEMPLATE"/* "$VECTRIM_WINE_TEMPLATE"/.update-timestamp; do
    [ -e "$entry" ] || continue
    case "$(basename "$entry")" in drive_c | wineserver) continue ;; esac
    cp -a "$entry" "$dest/" || return 1
  done
  mkdir -p "$dest/drive_c" || return 1
  for entry in "$VECTRIM_WINE_TEMPLATE"/drive_c/*; do
    if [ "$(basename "$entry")" = windows ]; then
      cp -al "$entry" "$dest/drive_c/" || return 1
    else
      cp -a "$entry" "$dest/drive_c/" || return 1
    fi
  done
}

wine_env_start() {
  if [ -z "${DISPLAY:-}" ]; then
    _wine_env_start_xvfb || return 1
  fi
  if [ -z "${WINEPREFIX:-}" ]; then
    _wine_env_make_template || return 1
    _wine_env_own_prefix="$(mktemp -d "${TMPDIR:-/tmp}/vectrim-wine.XXXXXX")" || return 1
    _wine_env_copy_template "$_wine_env_own_prefix" || return 1
    export WINEPREFIX="$_wine_env_own_prefix"
  fi
  return 0
}

wine_env_stop() {
  if [ -n "$_wine_env_own_prefix" ]; then
    WINEPREFIX="$_wine_env_own_prefix" wineserver -k >/dev/null 2>&1
    WINEPREFIX="$_wine_env_own_prefix" wineserver -w >/dev/null 2>&1
    rm -rf "$_wine_env_own_prefix"
    _wine_env_own_prefix=""
  fi
  if [ -n "$_wine_env_own_xvfb" ]; then
    kill "$_wine_env_own_xvfb" 2>/dev/null
    wait "$_wine_env_own_xvfb" 2>/dev/null
    _wine_env_own_xvfb=""
  fi
}
