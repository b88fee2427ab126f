#!/usr/bin/env bash
# Sets up the machine, builds both configurations and runs every test:
# the native tests, then the Windows tests under Wine (each in a private
# Wine prefix and Xvfb display).
#
# Interrupted (Ctrl-C, TERM, HUP), it ends the step it runs, CTest with all
# of its tests (see steps.sh), and exits with 128 + the signal's number; the
# tests' Wine sessions end with them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# VECTRIM_JOBS caps the parallel jobs (default: one per processor).
jobs="${VECTRIM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
# shellcheck source=steps.sh
. "$root/scripts/steps.sh"

# Not a step: sudo may ask for a password on the terminal.
"$root/scripts/setup.sh"
step "$root/scripts/build.sh"

echo "== native tests"
step ctest --test-dir "$root/build/native" --output-on-failure -j "$jobs"

# The sanitizers (build/sanitize; clang). Every configuration's CTest also
# replays the fuzz targets over their seeds.
echo "== native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
step "$root/scripts/sanitize.sh"

echo "== Windows tests under Wine"
# One clear message, instead of every Windows test failing alike, when no
# Wine session can start on this machine.
if ! step "$root/scripts/wine-session.sh" --check; then
  echo "test: no Wine session can start (see the message above); the Windows tests were not run" >&2
  exit 1
fi
# A window probe of the end-to-end tests that ended and was replaced lets its
# test pass; each such end is listed at the end of the run.
probe_log="$root/build/win/probe-ends.log"
rm -f "$probe_log"
export VECTRIM_E2E_PROBE_LOG="$probe_log"
status=0
step ctest --test-dir "$root/build/win" --output-on-failure -j "$jobs" || status=$?
if [ -s "$probe_log" ]; then
  echo "test: the end-to-end tests replaced a window probe that had ended:"
  cat "$probe_log"
fi
exit "$status"
