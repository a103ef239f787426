#!/usr/bin/env bash
# Runs the print benchmarks of a build made with QUELLOR_BENCH=ON (make bench), then counts the
# system calls of a first print when strace is there.
#
# The run is pinned to two processors (QUELLOR_BENCH_CPUS, default "0,1"; empty: not pinned), so
# that both sides of a ratio run on the same ones. Further arguments go to print_bench, e.g.
# --rounds=N (rounds per repetition), --first_prints=N, --clipboard_processes=N, or Google
# Benchmark's --benchmark_filter=Round/QRCode.
set -euo pipefail
build=${1:-build-bench}
bench="$build/bin/print_bench"
if [ ! -x "$bench" ]; then
  echo "No benchmark program in $build (configure with -DQUELLOR_BENCH=ON)." >&2
  exit 1
fi
cpus=${QUELLOR_BENCH_CPUS-0,1}
pin=()
if [ -n "$cpus" ] && command -v taskset >/dev/null; then pin=(taskset -c "$cpus"); fi

# Repetitions of every family and resolution in random order, so that a busy spell of the machine spreads over
# the families; each repetition interleaves both sides round by round.
"${pin[@]}" "$bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true "${@:2}"

if command -v strace >/dev/null; then
  windir=$(mktemp -d)
  trace=$(mktemp)
  if QUELLOR_WINDIR="$windir" strace -f -qq -o "$trace" "$bench" --first-print Code128 --marks >/dev/null 2>&1; then
    # The calls between the two marks, by name.
    awk '/first print begins/ {on = 1; next} /first print ends/ {on = 0} on && !/resumed>/' "$trace" |
      sed -E 's/^[0-9]+ +//; s/\(.*//' | sort | uniq -c | sort -rn |
      awk '{n += $1; line = line sprintf(" %s %d", $2, $1)} END {printf "\nfirst print Code128: %d system calls (fresh process, empty Windows directory):%s\n", n, line}'
  else
    echo "strace could not trace the first print" >&2
  fi
  rm -rf "$windir" "$trace"
fi
