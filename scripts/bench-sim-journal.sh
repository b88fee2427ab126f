#!/usr/bin/env bash
# Times one All Items Move pass over a board of 100,000 selected items through
# the simulated host's Dbx32.dll under Wine, with its journal off and on:
#   scripts/bench-sim-journal.sh [ITEMS] [ROUNDS]
# ITEMS (default 100000) and ROUNDS (default 3) are whole numbers; the
# benchmark refuses anything else with the usage (exit 2). A pass that fails
# (that says anything) ends it with status 1.
# Needs build/win (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
win="$root/build/win"

exec "$root/scripts/wine-run.sh" "$win/bench/sim_journal_bench.exe" "Z:${win//\//\\}\\sim\\Dbx32.dll" "$@"
