#!/usr/bin/env bash
# Builds build/fuzz (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs fuzz targets, each in a process of its own, at most VECTRIM_JOBS at
# once (default: one per processor). Every other build replays the targets
# over their seeds as ordinary tests (label fuzz); this is for what needs
# libFuzzer: runs that search, and folding what they found into the seeds.
#
#   scripts/fuzz.sh [--seeds-only] [-FLAG=VALUE...] [TARGET...]
#   scripts/fuzz.sh --merge [TARGET...]
#
# TARGET is one of those fuzz/CMakeLists.txt lists (default: all). A
# -FLAG=VALUE is one of libFuzzer's flags (the targets' -help=1 lists them),
# given to every target (but -jobs and -workers); any other option is refused
# with the usage (exit 2).
# Unless a run limit is given (-runs=N, -max_total_time=SECONDS), each target
# runs -runs=20000. For a long run:
#   scripts/fuzz.sh -max_total_time=600 move_pass
# Each target starts from its seeds in fuzz/corpus/TARGET, which it only reads,
# and the inputs it found in earlier runs in build/fuzz/corpus/TARGET, where
# it adds those it finds; its output goes to build/fuzz/logs/TARGET.log. A
# target with a dictionary, fuzz/dict/TARGET.dict, is given it (-dict=).
# With --seeds-only a target starts from its seeds alone with a fixed random
# seed, and what it finds is dropped, so every run makes the same inputs. A
# target that faults or finds a property broken writes the input to
# build/fuzz/artifacts/TARGET/ and the run fails (exit 1);
# `build/fuzz/fuzz/fuzz_TARGET FILE` replays it.
#
# --merge adds to fuzz/corpus/TARGET, named by their SHA-1, the inputs of
# build/fuzz/corpus/TARGET that reach what the seeds do not (libFuzzer's
# -merge=1: the fewest and smallest such inputs), and says how many it added;
# the seeds there stay as they are.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${VECTRIM_JOBS:-$(nproc 2>/dev/null || echo 2)}"
build="$root/build/fuzz"

# The configuration is the preset of CMakePresets.json.
(cd "$root" && cmake --preset fuzz >/dev/null)
# The targets, as fuzz/CMakeLists.txt lists them.
mapfile -t all_targets <"$build/fuzz/targets.txt"

usage() {
  echo "usage: scripts/fuzz.sh [--seeds-only] [-FLAG=VALUE...] [TARGET...]"
  echo "       scripts/fuzz.sh --merge [TARGET...]"
  echo "FLAG: one of libFuzzer's (-runs=N, -max_total_time=SECONDS, -max_len=N, ...);"
  echo "without a run limit each target runs -runs=20000."
  echo "TARGET: ${all_targets[*]}"
}
refuse() {
  echo "fuzz: $1" >&2
  usage >&2
  exit 2
}

options=()
targets=()
seeds_only=0
merge=0
for arg in "$@"; do
  case "$arg" in
    --seeds-only) seeds_only=1 ;;
    --merge) merge=1 ;;
    -h | --help) usage; exit 0 ;;
    # libFuzzer takes its flags strictly as -name=value, and only warns, in
    # the target's log, of a flag it does not know (then runs on without it).
    # libFuzzer's own jobs write their logs (fuzz-N.log) into the current
    # folder; the script runs the targets side by side itself (VECTRIM_JOBS).
    -jobs=* | -workers=*) refuse "${arg%%=*} is not taken: set VECTRIM_JOBS to run more targets at once" ;;
    -[a-z]*=*) options+=("$arg") ;;
    -*) refuse "unknown option $arg (libFuzzer's flags are -name=value)" ;;
    *)
      if [[ " ${all_targets[*]} " != *" $arg "* ]]; then
        echo "fuzz: no target $arg (targets: ${all_targets[*]})" >&2
        exit 2
      fi
      targets+=("$arg") ;;
  esac
done
if [ "$merge" = 1 ] && { [ "$seeds_only" = 1 ] || [ "${#options[@]}" -gt 0 ]; }; then
  refuse "--merge takes targets only"
fi
[ "${#targets[@]}" -gt 0 ] || targets=("${all_targets[@]}")
limit=0
for arg in "${options[@]}"; do
  case "$arg" in -runs=* | -max_total_time=*) limit=1 ;; esac
done
[ "$limit" = 1 ] || options=(-runs=20000 "${options[@]}")

# The build's output only when it fails.
if ! out="$(cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" 2>&1)"; then
  printf '%s\n' "$out" >&2
  exit 1
fi

# The flags this libFuzzer knows, as its help lists them (" name  default  what").
if [ "${#options[@]}" -gt 0 ]; then
  known="$("$build/fuzz/fuzz_${targets[0]}" -help=1 2>&1 | sed -n 's/^ \([a-z_][a-z_0-9]*\)[[:space:]].*/\1/p')" || :
  if [ -z "$known" ]; then
    echo "fuzz: build/fuzz/fuzz/fuzz_${targets[0]} -help=1 lists no flags" >&2
    exit 1
  fi
  for arg in "${options[@]}"; do
    name="${arg%%=*}"
    grep -qxF -- "${name#-}" <<<"$known" || refuse "libFuzzer has no flag $name"
  done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
mkdir -p "$build/logs"
# shellcheck source=on-exit.sh
. "$root/scripts/on-exit.sh"

if [ "$merge" = 1 ]; then
  # libFuzzer's merge keeps its control file where it is told, here in the
  # build, not in TMPDIR; the file goes when the merge ends or is interrupted.
  control=""
  on_exit '[ -z "$control" ] || rm -f "$control"'
  status=0
  for t in "${targets[@]}"; do
    seeds="$root/fuzz/corpus/$t"
    found="$build/corpus/$t"
    control="$build/logs/$t.merge-control"
    if [ ! -d "$found" ] || [ -z "$(ls -A "$found")" ]; then
      echo "fuzz $t: nothing found to merge (build/fuzz/corpus/$t is empty)"
      continue
    fi
    before="$(find "$seeds" -type f | wc -l)"
    if "$build/fuzz/fuzz_$t" -merge=1 -max_len=4096 -timeout=10 -merge_control_file="$control" \
        "$seeds" "$found" >"$build/logs/$t.merge.log" 2>&1; then
      echo "fuzz $t: added $(( $(find "$seeds" -type f | wc -l) - before )) inputs to fuzz/corpus/$t"
    else
      status=1
      echo "fuzz $t: the merge FAILED (build/fuzz/logs/$t.merge.log):" >&2
      tail -n 20 "$build/logs/$t.merge.log" >&2
    fi
    rm -f "$control"
  done
  exit "$status"
fi

scratch=""
running=()
running_pids=()
# However the script ends (an interrupt too), the targets still running end
# with it and the scratch folder goes.
on_exit '[ "${#running_pids[@]}" = 0 ] || { kill "${running_pids[@]}"; wait "${running_pids[@]}"; } 2>/dev/null; [ -z "$scratch" ] || rm -rf "$scratch"'
if [ "$seeds_only" = 1 ]; then
  scratch="$(mktemp -d)"
  options=(-seed=1 "${options[@]}")
fi

status=0
# Waits for the oldest target still running and reports it. It stays in the
# lists while it is waited for, so that an interrupt then ends it too.
finish() {
  local t="${running[0]}" pid="${running_pids[0]}" ended=0
  wait "$pid" || ended=$?
  running=("${running[@]:1}")
  running_pids=("${running_pids[@]:1}")
  if [ "$ended" = 0 ]; then
    # The last status line: runs, coverage (cov: edges, ft: features), corpus.
    echo "fuzz $t: $(grep -E '^#[0-9]+' "$build/logs/$t.log" | tail -n 1)"
  else
    status=1
    echo "fuzz $t: FAILED (build/fuzz/logs/$t.log):" >&2
    tail -n 40 "$build/logs/$t.log" >&2
  fi
}
for t in "${targets[@]}"; do
  [ "${#running[@]}" -lt "$jobs" ] || finish
  found="$build/corpus/$t"
  [ -z "$scratch" ] || found="$scratch/$t"
  mkdir -p "$found" "$build/artifacts/$t"
  dict=()
  [ ! -f "$root/fuzz/dict/$t.dict" ] || dict=(-dict="$root/fuzz/dict/$t.dict")
  "$build/fuzz/fuzz_$t" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t/" "${dict[@]}" "${options[@]}" \
    "$found" "$root/fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 &
  running+=("$t")
  running_pids+=($!)
done
while [ "${#running[@]}" -gt 0 ]; do finish; done
exit "$status"
