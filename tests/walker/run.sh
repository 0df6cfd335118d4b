#!/usr/bin/env bash
# Walks the program's windows for as long as asked: JOBS walks at a time, each a new seed,
# the transports in turn. Failures are kept with their whole output in OUT/.
# Usage: tests/walker/run.sh SECONDS [JOBS] [BUILD] [STEPS] [FIRST_SEED]
#   BUILD: the build folder (default build-asan, the sanitizer build; target walker)
set -uo pipefail
seconds=${1:?usage: run.sh SECONDS [JOBS] [BUILD] [STEPS] [FIRST_SEED]}
jobs=${2:-2}
build=${3:-build-asan}
steps=${4:-1500}
first=${5:-$(( $(date +%s) % 1000000 * 100 ))}
cd "$(dirname "$0")/../.."
walker=$build/bin/walker
[[ -x $walker ]] || { echo "no $walker: build the target walker first" >&2; exit 2; }
out=$build/walker-runs
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
end=$(( $(date +%s) + seconds ))

# lane N: walks seeds first+N, first+N+JOBS, ... until the time is up.
lane() {
  local seed=$(( first + $1 )) link log status
  while (( $(date +%s) < end )); do
    link=$([[ $(( seed % 2 )) == 0 ]] && echo rtu || echo tcp)
    log=$out/seed-$seed-$link.log
    # The walker being built again meanwhile cannot be started for a moment.
    while [[ ! -x $walker ]] || ! [[ -s $walker ]]; do sleep 1; done
    "$walker" --link "$link" --seed "$seed" --steps "$steps" --seconds 900 >"$log" 2>&1
    status=$?
    if (( status == 126 || status == 127 )); then
      sleep 2
      continue
    fi
    if (( status == 0 )); then
      grep '^seed ' "$log"
      rm -f "$log"
    else
      echo "FAIL seed $seed $link: $log"
    fi
    seed=$(( seed + jobs ))
  done
}

for (( lane_no = 0; lane_no < jobs; ++lane_no )); do lane "$lane_no" & done | tee "$out/run-$first.log"
wait
passed=$(grep -c '^seed ' "$out/run-$first.log")
failed=$(grep -c '^FAIL ' "$out/run-$first.log")
events=$(awk '/^seed /{n += $4} END {print n + 0}' "$out/run-$first.log")
walked=$(awk '/^seed /{for (i = 1; i <= NF; ++i) if ($i == "s;") t += $(i - 1)} END {print t + 0}' "$out/run-$first.log")
echo "walks passed: $passed, failed: $failed, events: $events, walk time: ${walked} s"
(( failed == 0 ))
