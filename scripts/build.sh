#!/usr/bin/env bash
# Configures and builds both configurations:
#   build/native  the portable core, its tests and benchmarks (host compiler)
#   build/win     the Windows program, the simulated host and the Windows tests,
#                 optimised and with debug information (RelWithDebInfo), so that
#                 Vectrim.exe and the test binaries can be debugged at source
#                 level; the package's programs are stripped (package/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# VECTRIM_JOBS caps the parallel jobs (default: one per processor).
jobs="${VECTRIM_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# The configurations are the presets of CMakePresets.json, as an IDE uses
# them; cmake reads the presets of the folder it runs in.
(cd "$root" && cmake --preset native >/dev/null)
cmake --build "$root/build/native" -j "$jobs"

(cd "$root" && cmake --preset win >/dev/null)
cmake --build "$root/build/win" -j "$jobs"
