"""Runs a script on a D-Bus session of its own, with a home and a runtime folder of its own and no
display: the accessibility bus that the session starts puts its socket there, where no other
session (another test at the same time, the desktop's) can take or remove it, and announces
itself on no display.
usage: python3 private_session.py <script> [arguments...]"""
import os
import subprocess
import sys
import tempfile

with tempfile.TemporaryDirectory() as home:
    runtime = os.path.join(home, "runtime")
    os.mkdir(runtime, 0o700)
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS")}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CACHE_HOME=os.path.join(home, ".cache"))
    sys.exit(subprocess.call(["dbus-run-session", "--", sys.executable] + sys.argv[1:], env=env))
