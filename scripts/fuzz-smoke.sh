#!/usr/bin/env bash
# Runs every fuzz target for a short bounded time (FUZZ_SECONDS, default 60, shared by all
# targets); a finding fails the run.
#
# Coverage-guided runs need libFuzzer: when clang is installed, the targets are built with clang,
# the sanitizers and coverage of the library's own code in build-fuzz/ (the main builds use gcc);
# they start from fuzz/corpus/<target>/ and the dictionary fuzz/<target>.dict. Without clang, or
# when that build fails, the given build's targets run their plain driver: the seed corpus is
# replayed, then generated inputs run for the same time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
seconds=${FUZZ_SECONDS:-60}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

shopt -s nullglob
targets=()
for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }
per_target=$(( seconds / ${#targets[@]} ))
[ "$per_target" -ge 1 ] || per_target=1

fuzz_build=""
if command -v clang++ >/dev/null 2>&1 && command -v clang >/dev/null 2>&1; then
  if cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
       -DQUELLOR_SANITIZE=ON -DQUELLOR_WERROR=OFF -DQUELLOR_FUZZ=ON -DQUELLOR_FUZZ_COVERAGE=ON \
       -DCMAKE_CXX_FLAGS= >/dev/null &&
     cmake --build build-fuzz -j "${JOBS:-$(nproc)}" --target translation_file "${targets[@]}" >build-fuzz/build.log 2>&1; then
    fuzz_build=build-fuzz
  else
    echo "clang build of the fuzz targets failed (see build-fuzz/build.log); using the plain driver of $build"
  fi
fi

for name in "${targets[@]}"; do
  corpus="fuzz/corpus/$name"
  if [ -n "$fuzz_build" ]; then
    work="$fuzz_build/fuzz-work/$name"
    mkdir -p "$work"
    # The seeds are copied in: libFuzzer writes into the folders it is given.
    [ -d "$corpus" ] && cp -n "$corpus"/* "$work"/ 2>/dev/null || true
    dict=()
    [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
    log="$fuzz_build/fuzz-work/$name.log"
    echo "fuzzing $name with libFuzzer for ${per_target}s (log: $log)"
    if ! "$fuzz_build/bin/$name" -max_total_time="$per_target" -max_len=4096 -timeout=20 -rss_limit_mb=2048 \
         "${dict[@]}" -print_final_stats=1 -artifact_prefix="$fuzz_build/fuzz-work/" "$work" >"$log" 2>&1; then
      tail -n 80 "$log"
      echo "fuzz_smoke: $name found a problem; the input is in $fuzz_build/fuzz-work/"
      exit 1
    fi
    grep -E '^(Done|stat::average_exec_per_sec)' "$log" || true
  else
    bin="$build/bin/$name"
    [ -x "$bin" ] || { echo "$bin is not built"; exit 1; }
    echo "running $name with its plain driver for ${per_target}s"
    [ -d "$corpus" ] && "$bin" "$corpus"/*
    FUZZ_SECONDS="$per_target" "$bin"
  fi
done
