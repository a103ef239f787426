#!/usr/bin/env bash
# Runs every fuzz target for a short bounded time; a finding fails the run.
set -euo pipefail
build=${1:-build-asan}
seconds=${FUZZ_SECONDS:-60}
shopt -s nullglob
for f in "$build"/bin/fuzz_*; do
  corpus="fuzz/corpus/$(basename "$f")"
  echo "fuzzing $(basename "$f") for ${seconds}s"
  if "$f" -help=1 >/dev/null 2>&1; then
    mkdir -p "$build/fuzz-work/$(basename "$f")"
    "$f" -max_total_time="$seconds" -max_len=4096 "$build/fuzz-work/$(basename "$f")" $( [ -d "$corpus" ] && echo "$corpus" )
  else
    "$f" $( [ -d "$corpus" ] && echo "$corpus"/* )
  fi
done
