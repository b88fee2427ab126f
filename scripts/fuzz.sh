#!/usr/bin/env bash
# Builds build/fuzz (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs fuzz targets, each in a process of its own, all at once.
#
#   scripts/fuzz.sh [LIBFUZZER-OPTION...] [TARGET...]
#
# TARGET is one of coordinate_units, window_position_text, move_pass,
# check_report, sim_design (default: all five). Options are libFuzzer's, given
# to every target; the default is -runs=20000. For a long run:
#   scripts/fuzz.sh -max_total_time=600 move_pass
# Each target starts from its seeds in fuzz/corpus/TARGET, which it only reads;
# the inputs it finds go to build/fuzz/corpus/TARGET and its output to
# build/fuzz/logs/TARGET.log. A target that faults or finds a property broken
# writes the input to build/fuzz/artifacts/TARGET/ and the run fails (exit 1);
# `build/fuzz/fuzz/fuzz_TARGET FILE` replays it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${VECTRIM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
build="$root/build/fuzz"

all_targets=(coordinate_units window_position_text move_pass check_report sim_design)
options=()
targets=()
for arg in "$@"; do
  case "$arg" in
    -*) options+=("$arg") ;;
    *)
      if [ ! -d "$root/fuzz/corpus/$arg" ]; then
        echo "fuzz: no target $arg (targets: ${all_targets[*]})" >&2
        exit 2
      fi
      targets+=("$arg") ;;
  esac
done
[ "${#targets[@]}" -gt 0 ] || targets=("${all_targets[@]}")
[ "${#options[@]}" -gt 0 ] || options=(-runs=20000)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVECTRIM_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" >/dev/null

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
mkdir -p "$build/logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  "$build/fuzz/fuzz_$t" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t/" "${options[@]}" \
    "$build/corpus/$t" "$root/fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    # The last status line: runs, coverage (cov: edges, ft: features), corpus.
    echo "fuzz $t: $(grep -E '^#[0-9]+' "$build/logs/$t.log" | tail -n 1)"
  else
    status=1
    echo "fuzz $t: FAILED (build/fuzz/logs/$t.log):" >&2
    tail -n 40 "$build/logs/$t.log" >&2
  fi
done
exit "$status"
