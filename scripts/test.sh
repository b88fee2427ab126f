#!/usr/bin/env bash
# Sets up the machine, builds the configurations and runs every test: the
# native tests and the native tests under the sanitizers, side by side with
# the Windows tests under Wine (each in a private Wine prefix and Xvfb
# display) where the processors allow it. Every configuration's CTest also
# replays the fuzz targets over their seeds. It ends with status 0 when every
# step passed; a step that failed is named.
#
# Interrupted (Ctrl-C, TERM, HUP), it ends the steps it runs, CTest with all
# of its tests (see steps.sh), and exits with 128 + the signal's number; the
# tests' Wine sessions end with them.
set -euo pipefail
# It takes no arguments: -h or --help says what it does; any other argument
# is refused, before anything is set up, built or run.
usage() {
  cat <<'EOF'
usage: scripts/test.sh   set up, build, and run every test (see README.md, "Quick start")
It takes no arguments; the environment variables it reads are in README.md.
EOF
}
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=steps.sh
. "$root/scripts/steps.sh"
steps_no_arguments test "$@"
# VECTRIM_JOBS caps the parallel jobs of each step (default: one per
# processor; the Windows tests one more, see below).
processors="$(nproc 2>/dev/null || echo 2)"
jobs="${VECTRIM_JOBS:-$processors}"
# A Windows test waits on what the program shows for about two thirds of its
# time, a processor idle then: one job more than processors keeps them busy.
windows_jobs="${VECTRIM_JOBS:-$((processors + 1))}"

# One run at a time in the clone (a second one waits for it).
steps_lock_build "$root/build"
# Not a step: sudo may ask for a password on the terminal.
"$root/scripts/setup.sh"
step "$root/scripts/build.sh" || { status=$?; echo "failed: build (exit $status)" >&2; exit "$status"; }

# The native tests and the sanitizer build with its tests run beside the
# Windows tests where the machine has 8 processors or more; on fewer, one
# after another before them, so that no step slows the tests of another.
# Each step's output is in build/steps/NAME.log, shown once it has ended; the
# Windows tests show theirs as they run. A CTest run that finds no test
# fails: it would prove nothing.
status=0
steps_log_dir="$root/build/steps"
beside() {
  step_bg "$@"
  [ "$processors" -ge 8 ] || steps_wait || status=1
}
beside native-tests ctest --test-dir "$root/build/native" --output-on-failure --no-tests=error -j "$jobs"
beside sanitize "$root/scripts/sanitize.sh"

echo "== Windows tests under Wine"
# One clear message, instead of every Windows test failing alike, when no
# Wine session can start on this machine.
if ! step "$root/scripts/wine-session.sh" --check; then
  echo "test: no Wine session can start (see the message above); the Windows tests were not run" >&2
  status=1
else
  # A window probe of the end-to-end tests that ended and was replaced lets
  # its test pass; each such end is listed at the end of the run.
  probe_log="$root/build/win/probe-ends.log"
  rm -f "$probe_log"
  export VECTRIM_E2E_PROBE_LOG="$probe_log"
  if ! step ctest --test-dir "$root/build/win" --output-on-failure --no-tests=error -j "$windows_jobs"; then
    status=1
    echo "failed: windows-tests" >&2
  fi
  if [ -s "$probe_log" ]; then
    echo "test: the end-to-end tests replaced a window probe that had ended:"
    cat "$probe_log"
  fi
fi
# The steps beside it: each one's output, and which failed.
steps_wait || status=1
exit "$status"
