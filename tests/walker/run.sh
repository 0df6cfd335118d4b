#!/usr/bin/env bash
# Walks the program's windows for as long as asked: JOBS walks at a time, each a new seed,
# the transports in turn. Failures are kept with their whole output in OUT/; of a walk that
# passed, its summary line, what it read of the blocks and the Qt warnings it met. At the end:
# the walks, their events, visits (done, given up), the closes inside an operation, the failure
# boxes watched, the line's faults met, the questions answered, the program's writes judged and
# the windows reached, with the times each was met.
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
      grep -E '^seed |^  boxes: |^  device, |^  Qt warning: ' "$log"
      rm -f "$log"
    else
      echo "FAIL seed $seed $link: $log"
    fi
    seed=$(( seed + jobs ))
  done
}

for (( lane_no = 0; lane_no < jobs; ++lane_no )); do lane "$lane_no" & done | tee "$out/run-$first.log"
wait
awk '
  # The number just before words, and just after them.
  function before(line, words,   at, n, parts) {
    at = index(line, " " words)
    if (!at) return 0
    n = split(substr(line, 1, at - 1), parts, /[^0-9]/)
    return parts[n] + 0
  }
  function after(line, words,   at) {
    at = index(line, words)
    return at ? substr(line, at + length(words)) + 0 : 0
  }
  /^seed / {
    ++passed
    events += $4
    if (index($0, "closed inside a channel dialog")) ++inDialog
    if (index($0, "closed inside the give-back")) ++inGiveBack
    if (index($0, "set-point written by hand")) ++byHand
    if (index($0, "put back to work by another master")) ++leftElsewhere
    for (i = 2; i <= NF; ++i) {
      if ($i == "s;") walked += $(i - 1)
      if ($i == "visits") { visits += $(i - 1); done += substr($(i + 1), 2) }
      if ($i == "given" && $(i + 1) ~ /^up/) givenUp += $(i - 1)
    }
    at = index($0, "reached: ")
    if (at) {
      n = split(substr($0, at + 9), windows, "; ")
      for (j = 1; j <= n; ++j) if (split(windows[j], met, " x") == 2) reached[met[1]] += met[2]
    }
  }
  /^  boxes: / {
    boxes += $2; link += before($0, "link,"); channel += before($0, "channel)")
    same += after($0, "reaches the block "); sameYes += after(substr($0, index($0, "reaches the block")), "Yes ")
    setPoint += after($0, "set-point back "); setPointYes += after(substr($0, index($0, "set-point back")), "Yes ")
    if (index($0, "second cabinet reached")) ++second
  }
  /^  device, / {
    behind += before($0, "requests behind"); silent += before($0, "silent"); refused += before($0, "refused")
    late += before($0, "late"); otherCount += before($0, "another count"); closed += before($0, "closed or writes")
    elsewhere += before($0, "times restarted"); givenBack += before($0, "set-points the program")
    guessed += before($0, "leaves it sent"); judged += before($0, "taken as done"); told += before($0, "refused or not confirmed as said")
  }
  /^FAIL / { ++failed }
  END {
    printf "walks passed: %d, failed: %d, events: %d, walk time: %d s, visits: %d (%d done, %d given up)\n",
      passed, failed, events, walked, visits, done, givenUp
    printf "the main window closed inside a channel dialog at %d ends, inside the give-back at %d; a KAN-3 set-point written by hand after a cut calibration at %d, a KAN-3 put back to work by another master after one at %d\n",
      inDialog, inGiveBack, byHand, leftElsewhere
    printf "failure boxes watched: %d (%d link, %d channel), %d requests behind them\n", boxes, link, channel, behind
    printf "requests the line failed: %d silent, %d refused, %d late, %d with another count, %d closed or writes unanswered; blocks restarted or written from elsewhere: %d\n",
      silent, refused, late, otherCount, closed, elsewhere
    printf "the second cabinet reached in %d walks; asked whether another line reaches the block %d times (Yes %d), whether to write a set-point back %d times (Yes %d)\n",
      second, same, sameYes, setPoint, setPointYes
    printf "set-points given back checked: %d; leaves sent where nothing told: %d; the walk'"'"'s writes taken as done and checked: %d, refused or not confirmed as said: %d; the blocks checked at %d ends\n",
      givenBack, guessed, judged, told, passed
    print "windows reached (times met):"
    for (w in reached) printf "  %6d %s\n", reached[w], w | "sort -k2"
  }' "$out/run-$first.log"
! grep -q '^FAIL ' "$out/run-$first.log"
