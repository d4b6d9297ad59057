#!/usr/bin/python3
"""The program's accessibility tree as a screen reader reads it over AT-SPI.

  accessibility.py write-list FILE      writes the list of 150 tasks the checks expect
  accessibility.py registry             waits until the AT-SPI registry answers
  accessibility.py check PID WINDOW FILE  checks the running program PID showing that list, then
                                         saves it, so that the window closes without a question

Checks: every task of the board is an accessible list item named by its text, its class in words
and its category, whether or not its row has widgets; every focusable control of the main window
and of each dialog has a name (the share per window is printed); the About box is named and its
close square is a button named Close that closes it (each dialog is found by its name); Tab from the first task reaches the 40th, whose
text box carries the item's name and whose row lies inside the board's visible area.
"""
import subprocess
import sys
import time

TASKS = 150
CATEGORIES = [("id1", "Home"), ("id2", "Work"), ("id3", "Garden")]
CLASS_WORDS = {"A": "priority A", "B": "priority B", "C": "priority C", "D": "priority D", "E": "done"}
# The toolbar button, the dialog's accessible name and the button that closes it.
DIALOGS = [("Edit Categories", "VexoTODO Category Editor", "Abort"), ("Filter", "VexoTODO Filter", "Abort"),
           ("Sort", "VexoTODO Sort Function", "Abort"), ("Export", "VexoTODO Data Export", "Abort"),
           ("About", "About VexoTODO", "Close")]
VIEW_ITEMS = ("list item", "table cell", "tree item")


def task(n):
    """Class, category id and caption, text as stored and as named, of task n (1-based)."""
    letter = "ABCDE"[n % 5]
    if n % 7 == 0:
        category, caption = "id0", "Not assigned"
    else:
        category, caption = CATEGORIES[n % 3]
    stored = f"Task {n}" + ("&lt;/BR&gt;second line" if n % 10 == 0 else "")
    text = f"Task {n}" + (" second line" if n % 10 == 0 else "")
    return letter, category, caption, stored, f"{text}, {CLASS_WORDS[letter]}, category {caption}"


def write_list(path):
    cats = "".join(f'<CAT BG="16777215" FG="0" ID="{i}">{c}</CAT>' for i, c in CATEGORIES)
    tasks = "".join(
        f"<TASK><Class>{t[0]}</Class><CategoryID>{t[1]}</CategoryID><Description>{t[3]}</Description>"
        f"<isVisible>1</isVisible></TASK>" for t in map(task, range(1, TASKS + 1)))
    with open(path, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?><VexoTaskList Version="V1.1"><Title>Accessible'
                  f"</Title><CATEGORIES>{cats}</CATEGORIES><TASKS>{tasks}</TASKS></VexoTaskList>")


def wait_for(what, condition, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            value = condition()
        except Exception:  # the tree changes under the reader while the program works
            value = None
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


def check(pid, window, list_file):
    import pyatspi

    failures = []

    def walk(node):
        yield node
        for child in node:
            if child is not None:
                yield from walk(child)

    def state(node, which):
        return node.getState().contains(which)

    def named_share(win, label):
        controls = [o for o in walk(win) if state(o, pyatspi.STATE_FOCUSABLE) and state(o, pyatspi.STATE_SHOWING)
                    and o.getRoleName() not in VIEW_ITEMS]
        unnamed = [f"{o.getRoleName()} ({o.description or 'no description'})" for o in controls if not o.name]
        print(f"{label}: {len(controls) - len(unnamed)} of {len(controls)} focusable controls named")
        if not controls or unnamed:
            failures.append(f"{label}: unnamed focusable controls: {unnamed or 'none found'}")

    def application():
        # The desktop's list of programs is read once and then kept up by events; a program that
        # registers while it is first read would be missed, so it is read again each time.
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.clearCache()
        return next(a for a in desktop if a is not None and a.get_process_id() == pid)

    try:
        app = wait_for("the program on the accessibility bus", application)
    except AssertionError:
        desktop = pyatspi.Registry.getDesktop(0)
        print("programs on the bus:", [(a.name, a.get_process_id()) for a in desktop if a is not None],
              file=sys.stderr)
        raise
    main = wait_for("the main window", lambda: next(w for w in app if w.name == "VexoTODO"))
    board = wait_for("the board with every task",
                     lambda: next(o for o in walk(main) if o.getRoleName() == "list" and o.name == "Tasks"
                                  and o.childCount >= TASKS))

    items = [board[i] for i in range(TASKS)]
    for n, item in enumerate(items, 1):
        expected = task(n)[4]
        if item.getRoleName() != "list item" or item.name != expected:
            failures.append(f"task {n}: {item.getRoleName()} {item.name!r}, expected list item {expected!r}")
    rowless = sum(1 for item in items if item.childCount == 0)
    print(f"board: {TASKS} tasks as list items, {rowless} of them without row widgets")
    if rowless == 0:
        failures.append("every task has row widgets: the list of 150 should not need them all")

    named_share(main, "main window")

    def button(win, name):
        return next(o for o in walk(win) if o.getRoleName() == "push button" and o.name == name)

    def shown_window(name):
        return next((w for w in app if w is not None and w.name == name and state(w, pyatspi.STATE_SHOWING)),
                    None)

    for caption, name, closer in DIALOGS:
        button(main, caption).queryAction().doAction(0)
        dialog = wait_for(f"the {caption} dialog", lambda: shown_window(name))
        named_share(dialog, caption)
        close = next((o for o in walk(dialog) if o.getRoleName() == "push button" and o.name == closer), None)
        if close is None:
            failures.append(f"the {caption} dialog has no button {closer}")
            subprocess.run(["xdotool", "key", "--window", str(window), "Escape"], check=False)
        else:
            close.queryAction().doAction(0)
        wait_for(f"the {caption} dialog to close", lambda: shown_window(name) is None)

    # Tab through the board with real key presses, from the first task's text box.
    def text_box(item):
        return item[0][0]

    # Filter and Sort rebuilt the board: its entries, and so its items, are new.
    items = wait_for("the rebuilt board", lambda: board.childCount >= TASKS and [board[i] for i in range(TASKS)])
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=True)
    wait_for("the first task's row", lambda: items[0].childCount == 1)
    text_box(items[0]).queryComponent().grabFocus()
    wait_for("the focus in the first task", lambda: state(text_box(items[0]), pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "key", "--delay", "30"] + ["Tab"] * 39, check=True)
    fortieth = items[39]
    box = wait_for("the focus in the 40th task",
                   lambda: fortieth.childCount == 1 and state(text_box(fortieth), pyatspi.STATE_FOCUSED)
                   and text_box(fortieth))
    if box.name != fortieth.name or box.description != fortieth.description:
        failures.append(f"the 40th task's text box is named {box.name!r} ({box.description!r}), "
                        f"its item {fortieth.name!r} ({fortieth.description!r})")
    area = board.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for label, node in (("text box", box), ("row", fortieth)):
        rect = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        inside = (rect.x >= area.x and rect.y >= area.y and rect.x + rect.width <= area.x + area.width
                  and rect.y + rect.height <= area.y + area.height)
        print(f"40th task's {label}: {rect.x},{rect.y} {rect.width}x{rect.height} in the board's "
              f"{area.x},{area.y} {area.width}x{area.height}")
        if not inside:
            failures.append(f"the 40th task's {label} lies outside the board's visible area")
    if not state(fortieth, pyatspi.STATE_SHOWING):
        failures.append("the 40th task's item is not showing")

    # Filter and Sort marked the list as changed; saved, it closes without asking.
    with open(list_file, "rb") as written:
        before = written.read()
    button(main, "Save List").queryAction().doAction(0)
    wait_for("the list to be saved", lambda: open(list_file, "rb").read() != before)

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


def main():
    if sys.argv[1] == "write-list":
        write_list(sys.argv[2])
        return 0
    if sys.argv[1] == "registry":
        import pyatspi
        wait_for("the AT-SPI registry", lambda: pyatspi.Registry.getDesktop(0).getRoleName() == "desktop frame")
        return 0
    return check(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4])


if __name__ == "__main__":
    sys.exit(main())
