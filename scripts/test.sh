#!/usr/bin/env bash
# Sets up the machine, builds both configurations and runs every test:
# the native tests, then the Windows tests under Wine (each in a private
# Wine prefix and Xvfb display).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

echo "== native tests"
ctest --test-dir "$root/build/native" --output-on-failure -j "$jobs"

echo "== Windows tests under Wine"
ctest --test-dir "$root/build/win" --output-on-failure -j "$jobs"
