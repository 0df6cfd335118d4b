"""The program as a screen reader finds it: started on a display of its own with Qt's AT-SPI
bridge on, and read through pyatspi from this process. Run on a session of its own
(private_session.py), where the accessibility bus starts on the first request."""
import contextlib
import os
import signal
import subprocess
import tempfile
import time

import pyatspi

# A loaded two-core machine may take long to start the program or open a dialog: every wait
# polls up to this long, and every call waits for its answer up to this long (AT-SPI's own
# default is under a second).
TIMEOUT = 90
POLL = 0.1
CALL_TIMEOUT_MS = 30000
pyatspi.setTimeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)


class Failure(Exception):
    pass


def wait_for(what, find):
    """find() until it gives something; a lookup that races a window being built counts as none."""
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # the object went away while it was read
            found = None
        if found:
            return found
        time.sleep(POLL)
    raise Failure("not found within %d s: %s" % (TIMEOUT, what))


def children(obj):
    return [c for c in obj if c is not None]


def descendants(obj, depth=0):
    """Every object below obj, not inside lists and tables (their items are many and not wanted here)."""
    for child in children(obj):
        yield child
        if depth < 40 and child.getRole() not in (pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE):
            yield from descendants(child, depth + 1)


def find(root, role, name=None):
    return [o for o in descendants(root) if o.getRole() == role and (name is None or o.name == name)]


def labels_of(obj):
    """The names of the labels obj is labelled by."""
    names = []
    for relation in obj.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                if target.getRole() == pyatspi.ROLE_LABEL:
                    names.append(target.name)
    return names


def press(root, name, role=pyatspi.ROLE_PUSH_BUTTON):
    """Presses the button (or menu item). One that opens a modal dialog answers only once the
    dialog closes: the press is sent and not waited for."""
    button = wait_for("button " + name, lambda: find(root, role, name))[0]
    pyatspi.setTimeout(500, 0)
    try:
        button.queryAction().doAction(0)
    except Exception:
        pass  # no answer yet: the dialog is open
    finally:
        pyatspi.setTimeout(CALL_TIMEOUT_MS, CALL_TIMEOUT_MS)


@contextlib.contextmanager
def display():
    """A virtual X display of its own; the server picks a free number."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    try:
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        yield ":" + number
    finally:
        server.terminate()
        server.wait()


@contextlib.contextmanager
def program(path, display_name, files=None):
    """The program with a home of its own, holding files (path in the home: bytes) from earlier
    runs, and its accessible application once the bridge has it."""
    with tempfile.TemporaryDirectory() as home:
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        for name, content in (files or {}).items():
            file = os.path.join(home, name)
            os.makedirs(os.path.dirname(file), exist_ok=True)
            with open(file, "wb") as stream:
                stream.write(content)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_RUNTIME_DIR=runtime,
                   XDG_DOCUMENTS_DIR=home, DISPLAY=display_name, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        process = subprocess.Popen([path], env=env, cwd=home, stdin=subprocess.DEVNULL)
        try:
            def application():
                for app in children(pyatspi.Registry.getDesktop(0)):
                    if app.get_process_id() == process.pid and children(app):
                        return app
                if process.poll() is not None:
                    raise SystemExit("the program ended with %d" % process.returncode)
                return None
            yield wait_for("the program on the accessibility bus", application)
        finally:
            process.send_signal(signal.SIGKILL)
            process.wait()


def window(app, role, name):
    return wait_for("window " + name,
                    lambda: next((w for w in children(app) if w.getRole() == role and w.name == name), None))
