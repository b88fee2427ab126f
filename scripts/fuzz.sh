#!/usr/bin/env bash
# Builds build/fuzz (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs fuzz targets, each in a process of its own, at most VECTRIM_JOBS at
# once (default: one per processor).
#
#   scripts/fuzz.sh [LIBFUZZER-OPTION...] [TARGET...]
#
# TARGET is one of coordinate_units, window_position_text, move_pass,
# check_report, sim_design (default: all five). Options are libFuzzer's, given
# to every target; the default is -runs=20000. For a long run:
#   scripts/fuzz.sh -max_total_time=600 move_pass
# Each target starts from its seeds in fuzz/corpus/TARGET, which it only reads,
# and the inputs it found in earlier runs in build/fuzz/corpus/TARGET, where
# it adds those it finds; its output goes to build/fuzz/logs/TARGET.log.
# With --seeds-only (as scripts/test.sh runs it) a target starts from its seeds
# alone with a fixed random seed, and what it finds is dropped, so every run
# makes the same inputs. A target that faults or finds a property broken writes
# the input to build/fuzz/artifacts/TARGET/ and the run fails (exit 1);
# `build/fuzz/fuzz/fuzz_TARGET FILE` replays it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${VECTRIM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
build="$root/build/fuzz"

all_targets=(coordinate_units window_position_text move_pass check_report sim_design)
options=()
targets=()
seeds_only=0
for arg in "$@"; do
  case "$arg" in
    --seeds-only) seeds_only=1 ;;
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
# The build's output only when it fails.
if ! out="$(cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" 2>&1)"; then
  printf '%s\n' "$out" >&2
  exit 1
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
mkdir -p "$build/logs"
# shellcheck source=on-exit.sh
. "$root/scripts/on-exit.sh"
scratch=""
if [ "$seeds_only" = 1 ]; then
  scratch="$(mktemp -d)"
  on_exit 'rm -rf "$scratch"'
  options=(-seed=1 "${options[@]}")
fi

status=0
# Waits for the oldest target still running and reports it.
finish() {
  local t="${running[0]}" pid="${running_pids[0]}"
  running=("${running[@]:1}")
  running_pids=("${running_pids[@]:1}")
  if wait "$pid"; then
    # The last status line: runs, coverage (cov: edges, ft: features), corpus.
    echo "fuzz $t: $(grep -E '^#[0-9]+' "$build/logs/$t.log" | tail -n 1)"
  else
    status=1
    echo "fuzz $t: FAILED (build/fuzz/logs/$t.log):" >&2
    tail -n 40 "$build/logs/$t.log" >&2
  fi
}
running=()
running_pids=()
for t in "${targets[@]}"; do
  [ "${#running[@]}" -lt "$jobs" ] || finish
  found="$build/corpus/$t"
  [ -z "$scratch" ] || found="$scratch/$t"
  mkdir -p "$found" "$build/artifacts/$t"
  "$build/fuzz/fuzz_$t" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t/" "${options[@]}" \
    "$found" "$root/fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 &
  running+=("$t")
  running_pids+=($!)
done
while [ "${#running[@]}" -gt 0 ]; do finish; done
exit "$status"
