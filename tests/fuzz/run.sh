#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz (or $ZELK_FUZZ_BUILD) and runs each from its committed corpus for SECONDS
# seconds, JOBS at a time. Fails when a target crashes, hangs past its per-input time limit,
# leaks or runs out of memory; the input that did it lands in <build>/artifacts/.
#   bash tests/fuzz/run.sh [SECONDS [JOBS [TARGET...]]]      (default: 10 seconds, 2 jobs, all)
#   bash tests/fuzz/run.sh build-only                         (builds the targets, runs none)
set -euo pipefail
cd "$(dirname "$0")/../.."
build_only=0
if [[ "${1:-}" == build-only ]]; then
  build_only=1
  shift
fi
seconds=${1:-10}
jobs=${2:-2}
shift $(($# < 2 ? $# : 2))

build=${ZELK_FUZZ_BUILD:-build-fuzz}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELK_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets
if ((build_only)); then
  exit 0
fi

targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(cut -d' ' -f1 "$build/fuzz/targets.txt")
fi
mkdir -p "$build/artifacts" "$build/logs" "$build/corpus"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0

# One target: new inputs go to a scratch corpus beside the build, the committed one is only read.
run_one() {
  local name=$1 timeout
  timeout=$(awk -v n="$name" '$1 == n { print $2 }' "$build/fuzz/targets.txt")
  mkdir -p "$build/corpus/$name" "tests/fuzz/corpus/$name"
  if "$build/fuzz/$name" -max_total_time="$seconds" -timeout="${timeout:-10}" -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
      "$build/corpus/$name" "tests/fuzz/corpus/$name" >"$build/logs/$name.log" 2>&1; then
    local execs cov
    execs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$build/logs/$name.log")
    cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$build/logs/$name.log" | tail -1)
    echo "ok    $name: $execs executions, $cov"
  else
    echo "FAIL  $name (log: $build/logs/$name.log)"
    tail -40 "$build/logs/$name.log"
    return 1
  fi
}
export -f run_one
export build seconds

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
