#!/usr/bin/env bash
# What works on a line whose answers all come late, as through a slow radio modem (the README's
# advice on the time unit): runs the window probe (mainwin_slow_modem_probe, built with the
# rest) for each delay and time unit of 38400 baud at once, and prints its figures sorted.
#
#   bash tests/mainwin/slow_modem.sh [TRIES [LATE_MS:TMMB9 ...]]
#
# TRIES tries of each (default 3); without cases, the ones the README's figures come from.
# The logs stay in a temporary folder, named on the last line.
set -euo pipefail

cd "$(dirname "$0")/../.."
probe=${ZELK_BUILD:-build}/bin/mainwin_slow_modem_probe
[ -x "$probe" ] || { echo "build $probe first" >&2; exit 1; }
tries=${1:-3}
shift || true
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(100:25 100:30 100:50 200:50 200:55 200:100 300:75 300:80 300:100 300:150 500:125 500:130 500:150 500:250)

logs=$(mktemp -d)
for c in "${cases[@]}"; do
    ZELK_LATE_MS=${c%%:*} ZELK_TMMB9=${c##*:} ZELK_TRIES=$tries QT_QPA_PLATFORM=offscreen \
        "$probe" > "$logs/$c.log" 2>&1 &
done
wait || true
grep -h '^late ' "$logs"/*.log | sort -t' ' -k2,2n -k5,5n -s
echo "logs: $logs"
