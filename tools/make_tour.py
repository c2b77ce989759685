#!/usr/bin/env python3
"""Writes assets/tour.script, the bundled tour of `lullaby --demo`, from the play scripts of the scenes it
passes through, so the tour follows their layouts. Run it again when a scene's play script changes.

    python3 tools/make_tour.py
"""
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
E2E = os.path.join(ROOT, "tests", "e2e")


def body(name, first_wait=None):
    """The commands of a play script without its header, comments and final quit."""
    lines = []
    with open(os.path.join(E2E, name + ".script"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#") or line.strip() == "quit":
                continue
            lines.append(line)
    if first_wait is not None and lines and lines[0].startswith("wait "):
        lines[0] = f"wait {first_wait}"
    return lines


def main():
    out = [
        "# The bundled tour, written by tools/make_tour.py: launch, the publisher splash, the title screen,",
        "# the chooser, activity 1 to its popup, activity 2 to its popup, back home to the chooser.",
        "# Boot, splash, and the title screen's intro.",
        "wait 11",
        "tap mainPage/playBtn",
        "# The chooser: its houses answer after 6.16 s.",
        "wait 7",
        "tap selection/home1",
        "# Activity 1, from the curtain to the level-complete popup (counted from the start of the fade).",
    ]
    activity1 = body("activity1_play", first_wait=3.6)
    # Its last taps check that hidden buttons do not answer; the tour moves on instead.
    while activity1 and activity1[-1].startswith(("tap 723,41", "tap 899,41", "wait 1")):
        activity1.pop()
    out += activity1
    out += ["wait 1", "tap levelUpMenu/next_btn", "# Activity 2, through its eleven stages to its popup."]
    out += body("activity2_play", first_wait=3.7)
    out += ["wait 1.5", "tap levelUpMenu/home", "# Back at the chooser.", "wait 4"]
    with open(os.path.join(ROOT, "assets", "tour.script"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
