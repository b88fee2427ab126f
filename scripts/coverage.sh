#!/usr/bin/env bash
# Source coverage of the portable code: builds build/coverage (clang with
# -fprofile-instr-generate -fcoverage-mapping, no optimisation), runs its
# CTest (the native tests and every fuzz target over its seeds), replays each
# fuzz target over what libFuzzer runs found (build/fuzz/corpus/TARGET, where
# there is such a folder), and writes with llvm-cov:
#   build/coverage/html/index.html   the report, line by line
#   build/coverage/summary.txt       lines, regions and functions per file
# The test code, the fuzz targets and the benchmarks are left out of the
# report. A failing test fails the run (exit 1) after the report is written.
#   scripts/coverage.sh [CTEST-OPTION...]    e.g. -E '^sim_core_tests$'
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${VECTRIM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
build="$root/build/coverage"

# llvm-cov and llvm-profdata of clang's own version (scripts/setup.sh installs them).
clang_bin="$(dirname "$(readlink -f "$(command -v clang++)")")"
llvm_cov="$clang_bin/llvm-cov"
llvm_profdata="$clang_bin/llvm-profdata"
for tool in "$llvm_cov" "$llvm_profdata"; do
  if [ ! -x "$tool" ]; then
    echo "coverage: no $tool (scripts/setup.sh installs it)" >&2
    exit 1
  fi
done

flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
# The build's output only when it fails.
if ! out="$(cmake --build "$build" -j "$jobs" 2>&1)"; then
  printf '%s\n' "$out" >&2
  exit 1
fi

profiles="$build/profiles"
rm -rf "$profiles"
mkdir -p "$profiles"
# One raw profile per process (%p) and binary (%m).
export LLVM_PROFILE_FILE="$profiles/%p-%m.profraw"
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@" >"$build/ctest.log" 2>&1 || status=1
grep -E 'tests passed|tests failed' "$build/ctest.log" || true
[ "$status" = 0 ] || { echo "coverage: tests failed (build/coverage/ctest.log):" >&2; tail -n 30 "$build/ctest.log" >&2; }

mapfile -t targets <"$build/fuzz/targets.txt"
for t in "${targets[@]}"; do
  found="$root/build/fuzz/corpus/$t"
  if [ -d "$found" ] && [ -n "$(ls -A "$found")" ]; then
    if "$build/fuzz/fuzz_$t" "$found" >"$build/replay-$t.log" 2>&1; then
      echo "coverage: replayed $(find "$found" -type f | wc -l) inputs of build/fuzz/corpus/$t"
    else
      status=1
      echo "coverage: fuzz_$t failed on an input of build/fuzz/corpus/$t (build/coverage/replay-$t.log)" >&2
    fi
  fi
done

"$llvm_profdata" merge -sparse "$profiles"/*.profraw -o "$build/coverage.profdata"
# Every program the tests ran: the test binaries and the fuzz targets.
# llvm-cov warns of "mismatched data" for main and LLVMFuzzerTestOneInput,
# which each program defines its own way; both lie in files the report leaves out.
objects=()
while IFS= read -r binary; do
  objects+=(-object "$binary")
done < <(find "$build" -path "$build/CMakeFiles" -prune -o -type f -perm -u+x \
           \( -name '*_tests' -o -name 'fuzz_*' -o -name 'vectrim-design' \) -print | sort)
# The clone's path taken literally, whatever characters it holds.
root_pattern="$(printf '%s' "$root" | sed 's/[][\.^$*+?(){}|]/\\&/g')"
ignore="^$root_pattern/(tests|fuzz|bench|build)/|^/usr/"
"$llvm_cov" show -format=html -output-dir="$build/html" -instr-profile="$build/coverage.profdata" \
  -ignore-filename-regex="$ignore" -show-line-counts-or-regions "${objects[@]:1}"
"$llvm_cov" report -instr-profile="$build/coverage.profdata" -ignore-filename-regex="$ignore" \
  "${objects[@]:1}" >"$build/summary.txt"
sed "s|$root/||" "$build/summary.txt"
echo "coverage: build/coverage/html/index.html, build/coverage/summary.txt"
exit "$status"
