"""`.ci/run` told to stop: a TERM to its process group (a time limit, a cancelled job), a Ctrl-C
(INT to the group) and a TERM to the script alone each end the run at once, with the status of
the signal, and no build or test it started is left running, nor a later stage started. A KILL
(what a time limit or a cancelled job comes to when a TERM was not enough), which the run cannot
take, to the group or to the script alone: nothing it started is left running either.

The run is a copy of the repository's .ci scripts in a folder of the test's own, with stand-in
cmake, ctest and dpkg-query first on PATH (tests/ci/stubs): the builds and tests named in
ZELK_STUB_HANG run until they are ended. Every process of the run carries a token in its
environment, by which the test finds what is left.

Usage: run_stop_test.py SOURCE_DIR SIGNAL...   (the cases of the signals named: TERM, INT, KILL)
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid
from pathlib import Path

# Deadlines only: a stand-in that is waited for never ends, so a run that waits on one never
# ends either; a process the run ended is gone as soon as the kernel has delivered the signal.
# The sanitizer build's stand-in starts at the lowest priority, its session's group too: on two
# cores kept busy beside the tests and a real build at that priority, it waited past two minutes
# for the processor time to start in one case of three.
END_DEADLINE = 60
START_DEADLINE = 600

# The stand-ins that run in each phase: the main build, the tests beside the sanitizer build at
# the lowest priority, or that build carried on at the run's own priority once the tests are done.
MAIN = ("build", [r"build build \d+"])
BESIDE = ("build-asan ctest", [r"ctest", r"build build-asan \d+"])
CARRIED_ON = ("build-asan", [rf"build build-asan {os.nice(0)}"])

# name, signal, to the whole group or to the script alone, phase
CASES = [
    ("TERM to the group: the tests beside the sanitizer build", signal.SIGTERM, True, BESIDE),
    ("Ctrl-C: the tests beside the sanitizer build", signal.SIGINT, True, BESIDE),
    ("TERM to the script alone: the tests beside the sanitizer build", signal.SIGTERM, False, BESIDE),
    ("TERM to the group: the sanitizer build carried on", signal.SIGTERM, True, CARRIED_ON),
    ("Ctrl-C: the sanitizer build carried on", signal.SIGINT, True, CARRIED_ON),
    ("KILL to the group: the main build", signal.SIGKILL, True, MAIN),
    ("KILL to the group: the tests beside the sanitizer build", signal.SIGKILL, True, BESIDE),
    ("KILL to the script alone: the main build", signal.SIGKILL, False, MAIN),
    ("KILL to the script alone: the tests beside the sanitizer build", signal.SIGKILL, False, BESIDE),
]


def marked(token):
    """Pids of the live processes whose environment holds the token (zombies have none)."""
    needle = f"ZELK_STUB_RUN={token}".encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if needle in (entry / "environ").read_bytes().split(b"\0"):
                found.append(int(entry.name))
        except OSError:
            pass
    return found


def describe(pids):
    lines = []
    for pid in pids:
        try:
            cmd = Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            cmd = "(gone)"
        lines.append(f"  {pid}: {cmd}")
    return "\n".join(lines)


def until(predicate, deadline):
    end = time.monotonic() + deadline
    while not predicate():
        if time.monotonic() > end:
            return False
        time.sleep(0.05)
    return True


def running(log, patterns):
    lines = log.read_text().splitlines()
    return all(any(re.fullmatch(p, line) for line in lines) for p in patterns)


def run_case(source, name, sig, group, phase):
    hang, patterns = phase
    token = uuid.uuid4().hex
    with tempfile.TemporaryDirectory(prefix="ci_run_stop_") as scratch:
        root = Path(scratch)
        shutil.copytree(source / ".ci", root / ".ci")
        log = root / "stubs.log"
        log.touch()
        env = dict(os.environ,
                   PATH=f"{source / 'tests/ci/stubs'}:{os.environ['PATH']}",
                   ZELK_STUB_RUN=token, ZELK_STUB_HANG=hang, ZELK_STUB_LOG=str(log))
        out = root / "run.out"
        with out.open("w") as sink:
            # Ctrl-C reaches the run as in a terminal, even when this test was started with it ignored.
            run = subprocess.Popen(["bash", str(root / ".ci/run")], env=env, stdout=sink,
                                   stderr=subprocess.STDOUT, start_new_session=True,
                                   preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        problems = []
        try:
            if not until(lambda: running(log, patterns) or run.poll() is not None, START_DEADLINE):
                problems.append(f"the stand-ins {patterns} never all ran")
            elif run.poll() is not None:
                problems.append(f"the run ended by itself with {run.returncode}")
            else:
                started = log.read_text()
                if group:
                    os.killpg(run.pid, sig)
                else:
                    run.send_signal(sig)
                # A KILL ends the script itself; any other signal, the script's trap.
                expected = -sig if sig == signal.SIGKILL else 128 + sig
                try:
                    status = run.wait(END_DEADLINE)
                    if status != expected:
                        problems.append(f"exit status {status}, not {expected}")
                except subprocess.TimeoutExpired:
                    problems.append("the run did not end")
                if not until(lambda: not marked(token), END_DEADLINE):
                    problems.append("processes left:\n" + describe(marked(token)))
                if log.read_text() != started:
                    problems.append("started after the signal: " + log.read_text()[len(started):])
        finally:
            for pid in marked(token):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            if run.poll() is None:
                run.kill()
                run.wait()
        if problems:
            print(f"FAIL {name}:\n  " + "\n  ".join(problems))
            print("  the run's output:\n" + out.read_text())
            return False
        print(f"ok   {name}")
        return True


def main():
    source = Path(sys.argv[1]).resolve()
    signals = {signal.Signals["SIG" + name] for name in sys.argv[2:]}
    cases = [case for case in CASES if case[1] in signals]
    if not cases:
        sys.exit(__doc__)
    results = [run_case(source, *case) for case in cases]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
