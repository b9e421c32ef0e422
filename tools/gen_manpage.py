#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the man page, packaging/dustline.6, from the game's own --help, so the two say the same.

  tools/gen_manpage.py [PATH/TO/dustline]           rewrite packaging/dustline.6 (default build/dustline)
  tools/gen_manpage.py --check PATH/TO/dustline [MANPAGE]
                                                    exit 1, naming the first difference, when the
                                                    page is not what --help makes of it now

The options section is --help line by line; the rest of the page (what the game is, its files,
exit status and environment) is kept here.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAGE = os.path.join(ROOT, "packaging", "dustline.6")

HEAD = r""".\" SPDX-License-Identifier: GPL-3.0-or-later
.\" Made by tools/gen_manpage.py from dustline --help; edit that, not this.
.TH DUSTLINE 6 "" "Dustline {version}" "Games"
.SH NAME
dustline \- 3D off\-road motorbike racing game
.SH SYNOPSIS
.B dustline
[\fIoptions\fR]
.SH DESCRIPTION
Race AI riders, ride stunt levels against the clock, set best times on the arena's grounds and
take on the challenge tracks. Without options the game opens its window on the splash screen.
In the window, ride with the arrows or WASD, Space to brake, Shift for nitro and R to reset the
bike; F11 switches fullscreen.
.PP
The same game runs headless for scenario scripts, the autoplay bot and profiling:
.PP
.RS
.B dustline \-\-headless \-\-autoplay \-\-mode stunt \-\-level 3
.RE
.PP
rides stunt level 3 with the bot and prints the time ridden.
.SH OPTIONS
"""

TAIL = r""".SH EXIT STATUS
0 when the run ended well (the level completed, every expectation of a script held), 1 when a
level was lost or a script's expectation failed, 2 for a bad option, a combination of options
that cannot go together, a level that does not exist or a script error.
.SH ENVIRONMENT
.TP
.B XDG_DATA_HOME
the data directory is \fI$XDG_DATA_HOME/dustline\fR, else \fI~/.local/share/dustline\fR
.TP
.B DUSTLINE_ASSETS
read the game's data files from this folder instead of the installed ones
.TP
.B SDL_VIDEODRIVER, SDL_AUDIODRIVER
SDL's drivers; \fBoffscreen\fR and \fBdummy\fR run the window without a display or sound card
.SH FILES
.TP
.I prefs.sqlite
saved progress and settings, in the data directory
.TP
.I log.txt, log.1.txt
the debug log of this start and of the one before
.TP
.I events.jsonl
the analytics log
.SH COPYRIGHT
Dustline is free software under the GNU General Public License, version 3 or later.
"""


def roff(text):
    """Text as roff shows it: backslashes and hyphens escaped, no line taken for a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return text


def options(help_text):
    """The option lines of --help as .TP entries: the option and its argument words, then its text."""
    out = []
    entry = None
    for line in help_text.splitlines():
        m = re.match(r"^  (--?[\w-]+)(?: ([A-Z][A-Za-z]*))?(?:\s+(.*))?$", line)
        if m:
            if entry:
                out.append(entry)
            entry = [m.group(1) + (" " + m.group(2) if m.group(2) else ""), [m.group(3)] if m.group(3) else []]
        elif entry and line.startswith(" " * 6) and line.strip():
            entry[1].append(line.strip())
    if entry:
        out.append(entry)
    lines = []
    for opt, text in out:
        name, _, arg = opt.partition(" ")
        lines.append(".TP")
        lines.append("\\fB" + roff(name) + "\\fR" + (" \\fI" + roff(arg) + "\\fR" if arg else ""))
        body = roff(" ".join(text))
        if body.startswith((".", "'")):
            body = "\\&" + body
        lines.append(body)
    return "\n".join(lines) + "\n"


def page(game):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    help_text = subprocess.run([game, "--help"], check=True, capture_output=True, text=True, env=env).stdout
    version = subprocess.run([game, "--version"], check=True, capture_output=True, text=True, env=env).stdout.split()[-1]
    if not options(help_text).strip():
        sys.exit("gen_manpage: no options in the --help of " + game)
    return HEAD.replace("{version}", version) + options(help_text) + TAIL


def main(argv):
    if argv and argv[0] == "--check":
        if len(argv) < 2:
            sys.exit(__doc__)
        want = page(argv[1])
        path = argv[2] if len(argv) > 2 else PAGE
        with open(path, encoding="utf-8") as f:
            have = f.read()
        if have == want:
            return 0
        a, b = have.splitlines(), want.splitlines()
        for i in range(max(len(a), len(b))):
            x = a[i] if i < len(a) else "(end of page)"
            y = b[i] if i < len(b) else "(end of page)"
            if x != y:
                print(f"{path}:{i + 1}: the page says\n  {x}\n--help makes it\n  {y}\n"
                      "run tools/gen_manpage.py PATH/TO/dustline to write it anew", file=sys.stderr)
                break
        return 1
    game = argv[0] if argv else os.path.join(ROOT, "build", "dustline")
    with open(PAGE, "w", encoding="utf-8") as f:
        f.write(page(game))
    print("written", PAGE)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
