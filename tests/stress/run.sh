#!/usr/bin/env bash
# The tests that talk to the simulated line (CTest label "line": every test linking zelk_sim
# or its loader), run round after round on two cores beside busy loops pinned to the same
# cores, as a loaded CI machine runs them: first the normal build (build), then the
# AddressSanitizer build's share of them (build-asan, label "sanitize" as well). Either
# build is configured and brought up to date first. At the end it prints, per build and
# test, the runs and the failures; the whole output of a round with a failure is kept in
# <build>/stress/round-<n>[-<copy>].log. Exit code 1 when any run failed.
#   bash tests/stress/run.sh [ROUNDS [ASAN_ROUNDS]]        (default: 20 and 10; 0 skips a build)
# Environment:
#   ZELK_STRESS_CORES  the cores, as taskset takes them (default 0,1)
#   ZELK_STRESS_LOAD   busy loops beside the tests (default: one per core)
#   ZELK_STRESS_JOBS   tests CTest runs at once (default 4, what .ci/run gives a two-core machine)
#   ZELK_STRESS_COPIES copies of the selection run at once, each by a CTest of its own (default
#                      1); the tests CTest keeps alone then meet the other copies
#   ZELK_STRESS_TESTS  a CTest name pattern (-R) narrowing the selection
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-20}
asan_rounds=${2:-10}
cores=${ZELK_STRESS_CORES:-0,1}
jobs=${ZELK_STRESS_JOBS:-4}
copies=${ZELK_STRESS_COPIES:-1}
pattern=${ZELK_STRESS_TESTS:-}
core_count=$(taskset -c "$cores" nproc)
load=${ZELK_STRESS_LOAD:-$core_count}
export QT_QPA_PLATFORM=offscreen

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# Configures a folder only when it never was: configuring again with other arguments would
# rebuild everything.
build() {
  local dir=$1 type=$2 target=$3
  shift 3
  [[ -f $dir/build.ninja ]] || bash .ci/configure "$dir" "$type" "${launcher[@]}" "$@"
  cmake --build "$dir" -j "$(nproc)" --target "$target" >"$dir/stress-build.log" 2>&1 || {
    tail -60 "$dir/stress-build.log"
    exit 1
  }
}

busy=()
stop_load() {
  ((${#busy[@]})) && kill "${busy[@]}" 2>/dev/null
  busy=()
}
trap stop_load EXIT
start_load() {
  for ((i = 0; i < load; ++i)); do
    taskset -c "$cores" bash -c 'while :; do :; done' &
    busy+=($!)
  done
}

failed_any=0
# Runs ROUNDS rounds of the selected tests of one build folder and prints the figures.
stress() {
  local dir=$1 count=$2
  shift 2
  local labels=(-L line "$@")
  local select=("${labels[@]}")
  [[ -n $pattern ]] && select+=(-R "$pattern")
  mkdir -p "$dir/stress"
  rm -f "$dir"/stress/round-*.log
  declare -A runs=() fails=()
  local n k name result
  for ((n = 1; n <= count; ++n)); do
    local logs=() ctests=()
    start_load
    for ((k = 1; k <= copies; ++k)); do
      local copy=""
      ((copies > 1)) && copy=-$k
      logs+=("$dir/stress/round-$n$copy.log")
      (cd "$dir" && taskset -c "$cores" ctest --output-on-failure -j "$jobs" "${select[@]}") >"${logs[-1]}" 2>&1 &
      ctests+=($!)
    done
    wait "${ctests[@]}" || true
    stop_load
    local failed=()
    # " 3/20 Test #31: link_worker_test ......   Passed   12.34 sec", or "***Failed", "***Timeout",
    # "Subprocess aborted***Exception: ..."; skipped tests count as neither.
    while read -r name result; do
      [[ $result == Skipped ]] && continue
      runs[$name]=$((${runs[$name]:-0} + 1))
      if [[ $result != Passed ]]; then
        fails[$name]=$((${fails[$name]:-0} + 1))
        failed+=("$name")
      fi
    done < <(awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
                    sub(/^.*Test +#[0-9]+: /, "")
                    name = $1
                    result = /\*\*\*Skipped|Not Run/ ? "Skipped" : / Passed / ? "Passed" : "Failed"
                    print name, result
                  }' "${logs[@]}")
    if ((${#failed[@]})); then
      echo "$dir round $n/$count: failed ${failed[*]} (logs ${logs[*]})"
      failed_any=1
    else
      echo "$dir round $n/$count: all passed"
      rm -f "${logs[@]}"
    fi
  done
  echo
  echo "$dir: $count rounds of $copies cop$( ((copies > 1)) && echo ies || echo y) on cores $cores beside $load busy loops, $jobs tests at once in each"
  printf '  %-45s %6s %9s\n' test runs failures
  for name in $(printf '%s\n' "${!runs[@]}" | sort); do
    printf '  %-45s %6d %9d\n' "$name" "${runs[$name]}" "${fails[$name]:-0}"
  done
  echo
}

if ((rounds > 0)); then
  build build RelWithDebInfo all
  stress build "$rounds"
fi
if ((asan_rounds > 0)); then
  build build-asan Debug sanitize_tests -DZELK_SANITIZE=ON
  stress build-asan "$asan_rounds" -L sanitize
fi
exit "$failed_any"
