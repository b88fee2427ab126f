#!/usr/bin/env bash
# Coverage of the product's code where it runs, in two parts; both run unless
# one is named. The reports are in build/coverage:
#
# native   the portable code, with clang's source coverage: builds
#          build/coverage (-fprofile-instr-generate -fcoverage-mapping, no
#          optimisation), runs its CTest (the native tests and every fuzz
#          target over its seeds), replays each fuzz target over what
#          libFuzzer runs found (build/fuzz/corpus/TARGET, where there is such
#          a folder), and writes with llvm-cov:
#            html/index.html            the report, line by line
#            summary.txt                lines, regions and functions per file
# windows  the Windows configuration with gcov: builds build/coverage-win
#          (mingw-w64 with --coverage, no optimisation; the programs users
#          run, Vectrim.exe and vectrim-check.exe, included), runs its CTest
#          (the Windows tests and the end-to-end cases under Wine), and writes
#          with gcovr:
#            windows/index.html         the report, line by line
#            windows-summary.txt        lines per file (gcovr --txt)
#            windows-unreached.txt      every function that no run reached
#
# The test code, the fuzz targets and the benchmarks are left out of both
# reports, the simulated host out of the Windows one. Every report of an earlier run is removed first,
# so what build/coverage holds afterwards is this run's. A part's reports are
# written into a new folder beside them and each is moved into place once the
# part has written them all: a tool that fails while writing them, or an
# interrupted run, leaves none of them partly written. A part whose CTest
# runs no test (none matched the options) writes no report and fails the run
# (exit 1); a failing test fails it after the reports are written.
#
#   scripts/coverage.sh [--native | --windows] [CTEST-OPTION...]
#   e.g. scripts/coverage.sh --windows -R '^dialog_tests$'
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
processors="$(nproc 2>/dev/null || echo 2)"
jobs="${VECTRIM_JOBS:-$processors}"
# One more Windows test than processors, as scripts/test.sh runs them.
windows_jobs="${VECTRIM_JOBS:-$((processors + 1))}"
reports="$root/build/coverage"
native_build="$root/build/coverage"
windows_build="$root/build/coverage-win"

usage() {
  sed -n '/^#   scripts\/coverage.sh/,/^#   e\.g\./s/^#   //p' "${BASH_SOURCE[0]}"
}

parts=(native windows)
case "${1:-}" in
  --native) parts=(native); shift ;;
  --windows) parts=(windows); shift ;;
  -h|--help) usage; exit 0 ;;
esac

# No report of an earlier run is left to pass for this one's.
rm -rf "$reports/html" "$reports/summary.txt" "$reports/coverage.profdata" \
  "$reports/windows" "$reports/windows-summary.txt" "$reports/windows-unreached.txt"

status=0

# shellcheck source=on-exit.sh
. "$root/scripts/on-exit.sh"
staging=""
on_exit '[ -z "$staging" ] || rm -rf "$staging"'

# A new folder beside the reports, in staging, to write a part's reports in.
stage() {
  mkdir -p "$reports"
  staging="$(mktemp -d "$reports/.reports.XXXXXX")"
}

# Moves the reports NAME... (files or folders) of staging into place.
place() {
  local name
  for name in "$@"; do
    mv -T "$staging/$name" "$reports/$name"
  done
  rm -rf "$staging"
  staging=""
}

# Builds a configuration, its output only when the build fails.
build() {
  local out
  if ! out="$(cmake --build "$1" -j "$jobs" 2>&1)"; then
    printf '%s\n' "$out" >&2
    exit 1
  fi
}

# Runs the CTest of a part's build with JOBS jobs and the caller's options,
# its output in the build's ctest.log. Returns 0 when tests ran (passed or
# not; a failure sets status), 1 when none ran: none matched the options, or
# CTest itself failed (an option it does not know).
run_tests() {
  local part="$1" dir="$2" test_jobs="$3" ctest_status=0
  shift 3
  local log="$dir/ctest.log"
  ctest --test-dir "$dir" -j "$test_jobs" --no-tests=error --output-on-failure "$@" >"$log" 2>&1 \
    || ctest_status=$?
  if grep -q '^No tests were found' "$log"; then
    echo "coverage: $part: no test matched the options ($*); no $part report" >&2
    status=1
    return 1
  fi
  if ! grep -Eq '^[0-9]+% tests passed, [0-9]+ tests? failed out of [1-9]' "$log"; then
    echo "coverage: $part: CTest ran no test (${log#"$root/"}); no $part report:" >&2
    tail -n 30 "$log" >&2
    status=1
    return 1
  fi
  grep -E 'tests passed|tests failed' "$log" || true
  if [ "$ctest_status" != 0 ]; then
    status=1
    echo "coverage: $part: tests failed (${log#"$root/"}):" >&2
    tail -n 30 "$log" >&2
  fi
  return 0
}

native() {
  # llvm-cov and llvm-profdata of clang's own version (scripts/setup.sh installs them).
  local clang_bin llvm_cov llvm_profdata tool
  clang_bin="$(dirname "$(readlink -f "$(command -v clang++)")")"
  llvm_cov="$clang_bin/llvm-cov"
  llvm_profdata="$clang_bin/llvm-profdata"
  for tool in "$llvm_cov" "$llvm_profdata"; do
    if [ ! -x "$tool" ]; then
      echo "coverage: no $tool (scripts/setup.sh installs it)" >&2
      exit 1
    fi
  done

  local flags="-fprofile-instr-generate -fcoverage-mapping"
  cmake -S "$root" -B "$native_build" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  build "$native_build"

  local profiles="$native_build/profiles"
  rm -rf "$profiles"
  mkdir -p "$profiles"
  # One raw profile per process (%p) and binary (%m).
  LLVM_PROFILE_FILE="$profiles/%p-%m.profraw" \
    run_tests native "$native_build" "$jobs" "$@" || return 0

  local targets t found
  mapfile -t targets <"$native_build/fuzz/targets.txt"
  for t in "${targets[@]}"; do
    found="$root/build/fuzz/corpus/$t"
    if [ -d "$found" ] && [ -n "$(ls -A "$found")" ]; then
      if LLVM_PROFILE_FILE="$profiles/%p-%m.profraw" \
           "$native_build/fuzz/fuzz_$t" "$found" >"$native_build/replay-$t.log" 2>&1; then
        echo "coverage: replayed $(find "$found" -type f | wc -l) inputs of build/fuzz/corpus/$t"
      else
        status=1
        echo "coverage: fuzz_$t failed on an input of build/fuzz/corpus/$t (build/coverage/replay-$t.log)" >&2
      fi
    fi
  done

  local raw=("$profiles"/*.profraw)
  if [ ! -e "${raw[0]}" ]; then
    echo "coverage: native: the tests wrote no profile (build/coverage/profiles); no native report" >&2
    status=1
    return 0
  fi
  "$llvm_profdata" merge -sparse "${raw[@]}" -o "$native_build/coverage.profdata"
  # Every program the tests ran: the test binaries and the fuzz targets.
  # llvm-cov warns of "mismatched data" for main and LLVMFuzzerTestOneInput,
  # which each program defines its own way; both lie in files the report leaves out.
  local objects=() binary
  while IFS= read -r binary; do
    objects+=(-object "$binary")
  done < <(find "$native_build" -path "$native_build/CMakeFiles" -prune \
             -o -type f -perm -u+x \( -name '*_tests' -o -name 'fuzz_*' -o -name 'vectrim-design' \) -print | sort)
  # The clone's path taken literally, whatever characters it holds.
  local root_pattern ignore
  root_pattern="$(printf '%s' "$root" | sed 's/[][\.^$*+?(){}|]/\\&/g')"
  ignore="^$root_pattern/(tests|fuzz|bench|build)/|^/usr/"
  stage
  "$llvm_cov" show -format=html -output-dir="$staging/html" -instr-profile="$native_build/coverage.profdata" \
    -ignore-filename-regex="$ignore" -show-line-counts-or-regions "${objects[@]:1}"
  "$llvm_cov" report -instr-profile="$native_build/coverage.profdata" -ignore-filename-regex="$ignore" \
    "${objects[@]:1}" >"$staging/summary.txt"
  place html summary.txt
  sed "s|$root/||" "$reports/summary.txt"
  echo "coverage: native: build/coverage/html/index.html, build/coverage/summary.txt"
}

windows() {
  local gcov=i686-w64-mingw32-gcov tool
  for tool in "$gcov" gcovr; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "coverage: no $tool (scripts/setup.sh installs it)" >&2
      exit 1
    fi
  done
  if ! "$root/scripts/wine-session.sh" --check >/dev/null; then
    echo "coverage: windows: no Wine session can start (scripts/wine-session.sh --check says why); no windows report" >&2
    status=1
    return 0
  fi

  # --coverage reaches the programs' own configuration too (cmake/Programs.cmake).
  cmake -S "$root" -B "$windows_build" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS=--coverage >/dev/null
  build "$windows_build"

  # Each program adds its counts to the .gcda files beside the objects when
  # it ends: none of an earlier run may stay among them.
  find "$windows_build" -name '*.gcda' -delete
  # A program under Wine writes them at the Unix path it was compiled with,
  # on the drive of its current folder: Z: (Wine's drive of /) holds the
  # build wherever the test runs. An end-to-end case closes a program it
  # leaves running instead of killing it, so that its counts are written.
  GCOV_PREFIX=Z: VECTRIM_E2E_CLOSE_AT_END=1 \
    run_tests windows "$windows_build" "$windows_jobs" "$@" || return 0

  if [ -z "$(find "$windows_build" -name '*.gcda' -print -quit)" ]; then
    echo "coverage: windows: the tests wrote no counts (.gcda in build/coverage-win); no windows report" >&2
    status=1
    return 0
  fi
  rm -f "$windows_build/coverage.json"
  stage
  mkdir "$staging/windows"
  # The programs' code, paths relative to the project's root, from every
  # object that ran (a test's objects count too: they hold the copies of the
  # headers' inline functions that its binary calls). gcovr is given the
  # folders of the counts, not the build: the build also holds the tests'
  # Wine prefixes, whose drive Z: leads back to /.
  local filters=() objects=() folder
  for folder in app check dbx dialog framework move; do
    filters+=(--filter "$folder/")
  done
  mapfile -t objects < <(find "$windows_build" -name '*.gcda' -printf '%h\n' | sort -u)
  (cd "$root" && gcovr --gcov-executable "$gcov" --root "$root" "${filters[@]}" -j "$jobs" \
     --html-details "$staging/windows/index.html" --txt "$staging/windows-summary.txt" \
     --json "$windows_build/coverage.json" "${objects[@]}")
  "${VECTRIM_PYTHON3:-python3}" "$root/scripts/coverage_unreached.py" "$windows_build/coverage.json" \
    >"$staging/windows-unreached.txt"
  place windows windows-summary.txt windows-unreached.txt
  cat "$reports/windows-summary.txt"
  echo "coverage: windows: functions no run reached ($(grep -c . "$reports/windows-unreached.txt" || true)):"
  cat "$reports/windows-unreached.txt"
  echo "coverage: windows: build/coverage/windows/index.html, build/coverage/windows-summary.txt," \
    "build/coverage/windows-unreached.txt"
}

for part in "${parts[@]}"; do
  "$part" "$@"
done
exit "$status"
