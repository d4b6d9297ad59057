#!/usr/bin/python3
"""Prints the text on the X clipboard, as Ctrl+C in a program left it (the caller bounds the wait)."""
import sys

from Xlib import X, display


def main() -> int:
    screen = display.Display()
    window = screen.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    received = screen.intern_atom("VEXO_CLIPBOARD")
    window.convert_selection(screen.intern_atom("CLIPBOARD"), screen.intern_atom("UTF8_STRING"), received,
                             X.CurrentTime)
    screen.flush()
    while True:
        event = screen.next_event()
        if event.type == X.SelectionNotify:
            break
    if event.property == X.NONE:
        print("the clipboard holds no text", file=sys.stderr)
        return 1
    sys.stdout.write(window.get_full_property(received, X.AnyPropertyType).value.decode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
