#!/usr/bin/env bash
# Sets up the machine, builds Vectrim and runs it under Wine with the simulated
# host on a fresh copy of the sample board, in the folder out/ (recreated).
#
# With a reachable X display (DISPLAY) the dialog opens there for you; close it
# when you are done. Without one, a short walkthrough runs on a private Xvfb
# display with real keys and clicks, and screenshots are saved.
#
# Either way it then prints what moved and writes the board before and after
# as pictures (SVG; PNG too where rsvg-convert is installed) into out/.
#
# Interrupted (Ctrl-C, TERM, HUP), it ends the step it runs (see steps.sh)
# and exits with 128 + the signal's number; the Wine session ends its own
# processes.
set -euo pipefail
# It takes no arguments: -h or --help says what it does; any other argument
# is refused, before anything is set up, built or run.
usage() {
  cat <<'EOF'
usage: scripts/run.sh   set up, build, and run Vectrim under Wine on a sample board, in out/
(see README.md, "Quick start")
It takes no arguments; the environment variables it reads are in README.md.
EOF
}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=steps.sh
. "$root/scripts/steps.sh"
steps_no_arguments run "$@"
out="$root/out"

# One run at a time in the clone (a second one waits for it).
steps_lock_build "$root/build"
# Not a step: sudo may ask for a password on the terminal.
"$root/scripts/setup.sh"
step "$root/scripts/build.sh"

# The program as the package ships it (stripped), from the package's folder.
exe="$(ls -t "$root"/build/win/package/Vectrim-*/Vectrim.exe 2>/dev/null | head -n 1 || true)"
dll="$root/build/win/sim/Dbx32.dll"
probe="$root/build/win/tests/e2e/winprobe.exe"
sample="$root/sim/samples/design.txt"
# The design tool runs natively when the native build has it.
tool="$root/build/native/sim/vectrim-design"
[ -x "$tool" ] || tool="$root/build/win/sim/vectrim-design.exe"
for f in "${exe:-the packaged Vectrim.exe}" "$dll" "$probe" "$tool" "$sample"; do
  if [ ! -f "$f" ]; then
    echo "run: $f is missing after the build" >&2
    exit 1
  fi
done

rm -rf "$out"
mkdir -p "$out"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  mode=interactive
else
  # No usable display: wine-session.sh starts a private Xvfb, and a private
  # Wine prefix is taken so that nothing of the user's is touched.
  mode=walkthrough
  unset DISPLAY WINEPREFIX
fi

echo "== Vectrim ($mode) in $out"
# The session ends its own processes when it is interrupted.
exec "$root/scripts/wine-session.sh" python3 "$root/tests/e2e/walkthrough.py" \
  "$mode" "$out" "$exe" "$dll" "$probe" "$tool" "$sample"
