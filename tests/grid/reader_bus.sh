#!/bin/bash
# Runs a command (a benchmark) the way it runs under a screen reader: on a private session bus
# with the accessibility bus, a listener registered for every object event, and an X server
# (Xvfb) for Qt's xcb platform, whose accessibility bridge talks to the bus.
# Needs dbus, at-spi2-core, python3-pyatspi, xvfb and the Qt xcb platform plug-in.
#   tests/grid/reader_bus.sh build/bin/grid_benchmark --benchmark_filter=Changing
set -euo pipefail
if [ -z "${READER_BUS_INSIDE:-}" ]; then
    exec env READER_BUS_INSIDE=1 dbus-run-session -- "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1200x24 -nolisten tcp &
xvfb=$!
/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
export DISPLAY=$display QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
ready=$(mktemp)
/usr/bin/python3 "$here/reader_listener.py" >"$ready" &
listener=$!
stopAll() {
    kill "$listener" 2>/dev/null && wait "$listener" 2>/dev/null || true
    kill "$launcher" "$xvfb" 2>/dev/null || true
    rm -f "$ready"
}
trap stopAll EXIT
for _ in $(seq 100); do
    grep -q listening "$ready" && break
    sleep 0.1
done
grep -q listening "$ready" || { echo "the listener did not start" >&2; exit 1; }
"$@"
