#!/usr/bin/env bash
# Builds build/sanitize (clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# stopping at the first report) and runs the native tests in it. The
# benchmarks are not built there.
#   scripts/sanitize.sh [CTEST-OPTION...]    e.g. -R '^move_pass_tests$'
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${VECTRIM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
build="$root/build/sanitize"

# The "sanitize" preset of CMakePresets.json.
(cd "$root" && cmake --preset sanitize >/dev/null)
# The build's output only when it fails.
if ! out="$(cmake --build "$build" -j "$jobs" 2>&1)"; then
  printf '%s\n' "$out" >&2
  exit 1
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# A run that finds no test fails (a -R that matches none, a build without tests).
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@"
