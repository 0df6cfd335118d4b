"""What a screen reader hears of the main window, the connection dialog, the calibration log's window
and Qt's own file and print dialogs, read from outside through AT-SPI: every combo box says its label
(labelled-by) and the item it shows (its name); the tool bar, the tree's column and the grids have
names that tell them apart; the log's window is a window named by its caption, holding the log as
read-only text.
usage: python3 private_session.py screen_reader_test.py <ZELKSetup>"""
import os
import sys

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_reader import Failure, children, display, find, labels_of, press, program, wait_for, window  # noqa: E402

MAIN_TITLE = "Настройка блоков ZELK"
# What the program starts with in a new home.
CONNECTION = {"COM-порт:": "COM1", "Скорость:": "38400", "IP-адрес:": "192.168.0.100"}
# The folder the dialog opens in is any folder; the filter is the configuration's.
FILE_DIALOG = {"Перейти к:": os.path.isdir, "Типы файлов:": "Файлы конфигурации ZELK (*.zlk)"}
# The printer is whichever the machine has first.
PRINT_DIALOG = {"Название:": bool, "Список страниц:": "Все страницы"}
# The calibration log left by earlier runs: Windows-1251, lines ended by CR LF, an entry begun by a
# bare LF.
LOG_LINES = ["Калибровка KAM-3 - Блок 1, AIN1", "\nКалибровка KHT-7 - Блок 2, RTD1", "  Калибровка завершена"]
LOG_FILE = "ZELQSetup/ZELKSetup.rep"
LOG_TITLE = "ZELKSetup.rep - Журнал калибровки"

results = []


def check(what, ok, detail=""):
    results.append(ok)
    print("%s: %s%s" % ("ok" if ok else "FAILED", what, "" if ok else " (%s)" % detail), flush=True)


def check_combo_boxes(dialog, expected):
    def labelled():
        combos = {label: combo for combo in find(dialog, pyatspi.ROLE_COMBO_BOX) for label in labels_of(combo)}
        return combos if expected.keys() <= combos.keys() else None

    try:
        combos = wait_for("combo boxes labelled " + ", ".join(expected), labelled)
    except Failure as error:
        every = [(c.name, labels_of(c)) for c in find(dialog, pyatspi.ROLE_COMBO_BOX)]
        check("%s: combo boxes labelled %s" % (dialog.name, ", ".join(expected)), False, "%s; found %s" % (error, every))
        return
    for label, value in expected.items():
        name = combos[label].name
        heard = value(name) if callable(value) else name == value
        check("%s: %s %s" % (dialog.name, label, name), heard and name != label, "expected %s" % value)
    for combo in find(dialog, pyatspi.ROLE_COMBO_BOX):
        check("%s: combo box %r has a label" % (dialog.name, combo.name), bool(labels_of(combo) and combo.name))


def check_main_window(app):
    main = window(app, pyatspi.ROLE_FRAME, MAIN_TITLE)
    bars = [b.name for b in find(main, pyatspi.ROLE_TOOL_BAR)]
    check("tool bar named", bars == ["Панель инструментов"], bars)
    tree = find(main, pyatspi.ROLE_TREE, "Линейка ZELK")
    headers = [h.name for h in children(tree[0]) if h.getRole() == pyatspi.ROLE_TABLE_COLUMN_HEADER] if tree else []
    check("tree's column named", headers == ["Линейка ZELK"], headers)
    grids = sorted(g.name for g in find(main, pyatspi.ROLE_TABLE))
    check("grids named apart", grids == ["Блоки линейки", "Каналы блока", "Каналы блока в конфигурации"], grids)


def check_connection_dialog(app):
    press(window(app, pyatspi.ROLE_FRAME, MAIN_TITLE), "Соединиться")
    dialog = window(app, pyatspi.ROLE_DIALOG, "Соединение")
    check_combo_boxes(dialog, CONNECTION)
    # The editable combo box's caret is in its edit, named by the label, its text the address.
    combo = next(c for c in find(dialog, pyatspi.ROLE_COMBO_BOX) if "IP-адрес:" in labels_of(c))
    edits = [(e.name, e.queryText().getText(0, -1)) for e in children(combo) if e.getRole() == pyatspi.ROLE_TEXT]
    check("IP address edit", edits == [("IP-адрес:", CONNECTION["IP-адрес:"])], edits)
    press(dialog, "Отмена")
    wait_for("the connection dialog closed", lambda: all(w.name != dialog.name for w in children(app)))


def check_file_dialog(app):
    press(window(app, pyatspi.ROLE_FRAME, MAIN_TITLE), "Открыть")
    dialog = window(app, pyatspi.ROLE_DIALOG, "Открыть")
    check_combo_boxes(dialog, FILE_DIALOG)
    press(dialog, "Отмена")
    wait_for("the file dialog closed", lambda: all(w.name != dialog.name for w in children(app)))


def check_log_window(app):
    press(window(app, pyatspi.ROLE_FRAME, MAIN_TITLE), "Журнал калибровки", pyatspi.ROLE_MENU_ITEM)
    log = wait_for("window " + LOG_TITLE, lambda: next((w for w in children(app) if w.name == LOG_TITLE), None))
    check("log window is a window", log.getRole() == pyatspi.ROLE_FRAME, log.getRoleName())
    texts = [log] if log.getRole() == pyatspi.ROLE_TEXT else find(log, pyatspi.ROLE_TEXT)
    check("log window holds one text", len(texts) == 1 and texts[0] != log, [t.getRoleName() for t in texts])
    for text in texts:
        check("log text named", text.name == "Журнал калибровки", text.name)
        states = text.getState()
        read_only = states.contains(pyatspi.STATE_READ_ONLY) and not states.contains(pyatspi.STATE_EDITABLE)
        check("log text read-only", read_only, [pyatspi.stateToString(s) for s in states.getStates()])
        shown = text.queryText().getText(0, -1)
        check("log text is the log", shown == "\n".join(LOG_LINES) + "\n", repr(shown))
        wait_for("the focus in the log text", lambda: text.getState().contains(pyatspi.STATE_FOCUSED))
        check("log text has the focus", True)


def check_print_dialog(app):
    press(window(app, pyatspi.ROLE_FRAME, MAIN_TITLE), "Карта регистров Modbus...", pyatspi.ROLE_MENU_ITEM)
    press(window(app, pyatspi.ROLE_DIALOG, "Карта регистров Modbus"), "Печать...")
    check_combo_boxes(window(app, pyatspi.ROLE_DIALOG, "Печать"), PRINT_DIALOG)


def main():
    log = "".join(line + "\r\n" for line in LOG_LINES).encode("cp1251")
    with display() as name, program(sys.argv[1], name, {LOG_FILE: log}) as app:
        for step in (check_main_window, check_log_window, check_connection_dialog, check_file_dialog,
                     check_print_dialog):
            try:
                step(app)
            except Failure as error:
                check(step.__name__, False, error)
    failed = results.count(False)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed or not results else 0


if __name__ == "__main__":
    sys.exit(main())
