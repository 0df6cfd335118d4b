#!/usr/bin/python3
# A screen reader's ear on the accessibility bus: registered for every object event, so that
# the application's bridge sends them all, it counts them and, when stopped, says how many.
import signal
import sys

import pyatspi

count = 0


def heard(_event):
    global count
    count += 1


def stop(*_):
    print(f"reader heard {count} events", file=sys.stderr, flush=True)
    pyatspi.Registry.stop()


signal.signal(signal.SIGTERM, stop)
pyatspi.Registry.registerEventListener(heard, "object")
print("listening", flush=True)
pyatspi.Registry.start()
