#!/usr/bin/python3
"""Types into the focused window of an X display at a steady pace and measures, for each key,
the time from sending it (XTest) until the window's contents next change (a Damage event).

    keystroke_echo.py WINDOW SECONDS [INTERVAL_MS]

Prints one line: keys sent, then the latency's median, 99th percentile and maximum in ms; the
text typed goes to standard error. While the program keeps up, each key's first change is its
own echo; while the program is stalled, every key waiting gets the change that ends the stall.
"""
import select
import sys
import time

from Xlib import X, XK, display
from Xlib.ext import damage, xtest

# Letters and spaces, as typing looks; no key that moves the focus or changes the line.
TEXT = "the quick brown fox jumps over the lazy dog "


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main() -> int:
    window_id, seconds = int(sys.argv[1]), float(sys.argv[2])
    interval = (float(sys.argv[3]) if len(sys.argv) > 3 else 50.0) / 1000.0
    screen = display.Display()
    if not screen.has_extension("DAMAGE") or not screen.has_extension("XTEST"):
        print("the X server has no DAMAGE or XTEST extension", file=sys.stderr)
        return 1
    screen.damage_query_version().reply()
    window = screen.create_resource_object("window", window_id)
    window.damage_create(damage.DamageReportRawRectangles)
    screen.sync()

    codes = {c: screen.keysym_to_keycode(XK.string_to_keysym("space" if c == " " else c)) for c in set(TEXT)}
    sent, changes, typed = [], [], []
    count = int(seconds / interval)
    start = time.monotonic()

    def collect(until):
        while True:
            while screen.pending_events():
                event = screen.next_event()
                if type(event).__name__ == "DamageNotify":
                    changes.append(time.monotonic())
            left = until - time.monotonic()
            if left <= 0:
                return
            select.select([screen.fileno()], [], [], left)

    for k in range(count):
        collect(start + k * interval)
        char = TEXT[k % len(TEXT)]
        sent.append(time.monotonic())
        xtest.fake_input(screen, X.KeyPress, codes[char])
        xtest.fake_input(screen, X.KeyRelease, codes[char])
        screen.flush()
        typed.append(char)
    collect(time.monotonic() + 5.0)

    latencies, next_change = [], 0
    for when in sent:
        while next_change < len(changes) and changes[next_change] < when:
            next_change += 1
        if next_change == len(changes):
            print(f"a key got no echo within 5 s of the last one ({len(changes)} changes seen)", file=sys.stderr)
            return 1
        latencies.append((changes[next_change] - when) * 1000.0)
    print(f"{len(sent)} keys: median {percentile(latencies, 0.5):.2f} ms, "
          f"99th percentile {percentile(latencies, 0.99):.2f} ms, max {max(latencies):.2f} ms")
    print("".join(typed), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
