#!/usr/bin/env bash
# The tests that talk to the simulated line (CTest label "line": every test linking zelk_sim
# or its loader), run round after round on two cores beside busy loops pinned to the same
# cores, as a loaded CI machine runs them: first the normal build (build), then the
# AddressSanitizer build's share of them (build-asan, label "sanitize" as well). Either
# build is configured and brought up to date first. At the end it prints, per build and
# test, the runs and the failures; the whole output of a round with a failure is kept in
# <build>/stress/round-<n>[-<copy>].log. Exit code 1 when any run failed.
#   bash tests/stress/run.sh [ROUNDS [ASAN_ROUNDS]]        (default: 20 and 10; 0 skips a build)
# CI's own shape, "ci" first: the whole suite rather than the line's share (of the sanitizer
# build, label "sanitize", as .ci/run runs it), at .ci/run's concurrency for as many cores,
# with the build CI compiles at the same time compiling beside it on the same cores, started as
# .ci/run's start_build starts it (a session of its own, at the lowest priority by .ci/lowest):
# the sanitizer build beside the normal build's tests, the ThreadSanitizer build beside the
# sanitizer build's. That build starts from nothing each round (and again when it is done
# before the round) in <build>/stress/compile, without ccache.
#   bash tests/stress/run.sh ci [ROUNDS [ASAN_ROUNDS]]     (default: 3 and 2)
# Environment:
#   ZELK_STRESS_CORES  the cores, as taskset takes them (default 0,1)
#   ZELK_STRESS_LOAD   busy loops beside the tests (default: one per core)
#   ZELK_STRESS_JOBS   tests CTest runs at once (default what .ci/run gives a machine of as
#                      many cores: their number, at least 4)
#   ZELK_STRESS_COPIES copies of the selection run at once, each by a CTest of its own (default
#                      1); the tests CTest keeps alone then meet the other copies
#   ZELK_STRESS_TESTS  a CTest name pattern (-R) narrowing the selection
set -euo pipefail
cd "$(dirname "$0")/../.."
ci=0
if [[ ${1:-} == ci ]]; then
  ci=1
  shift
fi
rounds=${1:-$((ci ? 3 : 20))}
asan_rounds=${2:-$((ci ? 2 : 10))}
cores=${ZELK_STRESS_CORES:-0,1}
core_count=$(taskset -c "$cores" nproc)
jobs=${ZELK_STRESS_JOBS:-$((core_count < 4 ? 4 : core_count))}
copies=${ZELK_STRESS_COPIES:-1}
pattern=${ZELK_STRESS_TESTS:-}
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
# The build compiling beside the tests, as .ci/run's start_build has it: its own session
# (compile_pid names it), at the lowest priority; here on the tests' cores too.
compile_pid=
stop_load() {
  ((${#busy[@]})) && kill "${busy[@]}" 2>/dev/null
  busy=()
  if [[ -n $compile_pid ]]; then
    kill -TERM -- "-$compile_pid" 2>/dev/null || true
    wait "$compile_pid" 2>/dev/null || true
    compile_pid=
  fi
}
trap stop_load EXIT
# start_load [FOLDER TARGET]: the busy loops, and FOLDER's TARGET compiling from nothing over
# and over.
start_load() {
  for ((i = 0; i < load; ++i)); do
    taskset -c "$cores" bash -c 'while :; do :; done' &
    busy+=($!)
  done
  if (($#)); then
    setsid taskset -c "$cores" bash .ci/lowest bash -c \
      'while ninja -C "$1" -t clean >/dev/null && cmake --build "$1" -j "$2" --target "$3"; do :; done' \
      compile "$1" "$core_count" "$2" >"$1/stress-compile.log" 2>&1 &
    compile_pid=$!
  fi
}

failed_any=0
# stress FOLDER ROUNDS [COMPILE_OPTION COMPILE_TARGET] [LABEL_ARGS...]: runs ROUNDS rounds of
# the selected tests of one build folder and prints the figures. In CI's shape the whole
# suite (narrowed by LABEL_ARGS only), beside the sanitizer build of COMPILE_OPTION compiling.
stress() {
  local dir=$1 count=$2
  shift 2
  local compile=()
  if ((ci)); then
    compile=("$dir/stress/compile" "$2")
    [[ -f ${compile[0]}/build.ninja ]] || bash .ci/configure "${compile[0]}" Debug "-D$1=ON"
    shift 2
  else
    shift 2
    set -- -L line "$@"
  fi
  local select=("$@")
  [[ -n $pattern ]] && select+=(-R "$pattern")
  mkdir -p "$dir/stress"
  rm -f "$dir"/stress/round-*.log
  declare -A runs=() fails=()
  local n k name result
  for ((n = 1; n <= count; ++n)); do
    local logs=() ctests=()
    start_load "${compile[@]}"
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
  echo "$dir: $count rounds of $copies cop$( ((copies > 1)) && echo ies || echo y) on cores $cores beside $load busy loops${compile:+ and ${compile[0]} compiling}, $jobs tests at once in each"
  printf '  %-45s %6s %9s\n' test runs failures
  for name in $(printf '%s\n' "${!runs[@]}" | sort); do
    printf '  %-45s %6d %9d\n' "$name" "${runs[$name]}" "${fails[$name]:-0}"
  done
  echo
}

if ((rounds > 0)); then
  build build RelWithDebInfo all
  stress build "$rounds" ZELK_SANITIZE sanitize_tests
fi
if ((asan_rounds > 0)); then
  build build-asan Debug sanitize_tests -DZELK_SANITIZE=ON
  stress build-asan "$asan_rounds" ZELK_TSAN tsan_tests -L sanitize
fi
exit "$failed_any"
