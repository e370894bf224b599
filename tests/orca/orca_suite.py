#!/usr/bin/python3
"""The game as a blind player hears it: Debian's Orca over the real executable, or over the site
in a real browser window, played with the keyboard alone through the X server, and what Orca
said read from its own debug log (its "SPEECH OUTPUT" lines) and what reached the voice from
speech-dispatcher's.

Every move must be spoken with the moved tile's number and its new place, and where Orca says
a row or a column of its own before the tile, the right one: a tile moved there and back,
Enter's move back, another tile, the first move of a new game on the tile that had the focus
last, each move of a whole game; an arrow that moves nothing says no tile. At three keys a
second each moved tile is still heard. Before any move the board reads line by line in Orca's
flat review, the blank included (the desktop program: in a browser flat review stops at the
browser's own bars), and Where Am I on a tile gives its place. The box is spoken with its
text once, and Enter closes it. In the browser the arrows reach the game from the start and
after F2, with no key of Orca's first."""

import argparse
import os
import re
import socket
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "x"))
import board  # noqa: E402
import xdriver  # noqa: E402
from results import Results  # noqa: E402
from xdriver import Timeout  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "Сдвигуша by Drovnik"
CONGRATULATION = "Поздравляю!"
OPPOSITE = {"Left": "Right", "Right": "Left", "Up": "Down", "Down": "Up"}
# Orca's desktop layout: Where Am I, and flat review's current and next line.
WHERE_AM_I = "KP_Enter"
REVIEW_LINE = "KP_Up"
REVIEW_NEXT_LINE = "KP_Page_Up"
# How long Orca has to say something, however busy the machine; and how long a pause in its
# speech counts as its having said all it will.
DEADLINE = 30
SILENCE = 0.8


class Speech:
    """What Orca said, line by line, as its debug log and speech-dispatcher's voice get it."""

    # The text, then the voice: "{...}", or "[{...}]" for a line of flat review.
    LINE = re.compile(r"SPEECH OUTPUT: '(.*)' ?(?:\{.*\}|\[.*\])?\s*$")

    def __init__(self, debug_log, voice_log):
        self.debug_log = debug_log
        self.voice_log = voice_log
        self.offsets = {debug_log: 0, voice_log: 0}
        self.said = []   # every utterance, in order
        self.heard = []  # (start or done, text) from the voice

    def _read(self, path):
        try:
            with open(path, encoding="utf-8", errors="replace") as log:
                log.seek(self.offsets[path])
                data = log.read()
        except FileNotFoundError:
            return []
        # Only whole lines: the rest comes with the next read.
        end = data.rfind("\n") + 1
        self.offsets[path] += len(data[:end].encode("utf-8"))
        return data[:end].splitlines()

    def poll(self):
        new = 0
        for line in self._read(self.debug_log):
            match = self.LINE.search(line)
            if match:
                self.said.append(match.group(1).strip())
                new += 1
        for line in self._read(self.voice_log):
            parts = line.split("\t", 2)
            if len(parts) == 3:
                self.heard.append((parts[0], parts[2]))
        return new

    def mark(self):
        self.poll()
        return len(self.said), len(self.heard)

    def since(self, mark):
        self.poll()
        return self.said[mark[0]:]

    def heard_since(self, mark):
        self.poll()
        return self.heard[mark[1]:]

    def wait_for(self, mark, condition, what, timeout=DEADLINE):
        """Waits until the words since the mark satisfy the condition, then for Orca to fall
        silent; returns the words."""
        end = time.monotonic() + timeout
        while not condition(self.since(mark)):
            if time.monotonic() > end:
                raise Timeout(f"timed out waiting for {what}; said {self.since(mark)}")
            time.sleep(0.05)
        return self.settle(mark)

    def settle(self, mark, silence=SILENCE, timeout=DEADLINE):
        """Waits for Orca to say nothing for a while; returns the words since the mark."""
        end = time.monotonic() + timeout
        quiet_since = time.monotonic()
        while time.monotonic() - quiet_since < silence and time.monotonic() < end:
            if self.poll():
                quiet_since = time.monotonic()
            time.sleep(0.05)
        return self.since(mark)


# Orca's words for the tile: its name and role ("push button" in Orca 43, "button" in 48),
# maybe with more after them; in a browser a one-character name may come with its place
# ("7, row 2, column 3 button.").
TILE = re.compile(r"(\d+)(, row \d+, column \d+)? (push )?button\b")
# Orca's own words for a row or a column that changed, said before the tile.
OWN_ROW = re.compile(r"row (\d+)\.?")
OWN_COLUMN = re.compile(r"column (\d+)")


def place_words(cell):
    row, column = divmod(cell, 4)
    return f"row {row + 1}, column {column + 1}"


def tile_at(words, tile):
    """Where the words first name the tile, or None."""
    for i, w in enumerate(words):
        match = TILE.match(w)
        if match and int(match.group(1)) == tile:
            return i
    return None


def names_move(words, tile, cell):
    """The words name the tile and then its place."""
    said_tile = tile_at(words, tile)
    said_place = [i for i, w in enumerate(words) if place_words(cell) in w]
    return said_tile is not None and bool(said_place) and said_tile <= said_place[-1]


def wrong_own_place(words, tile, cell):
    """Orca's own row or column words before the tile that do not give the tile's new place,
    or an empty list."""
    row, column = divmod(cell, 4)
    end = tile_at(words, tile)
    wrong = []
    for w in words[:end]:
        match = OWN_ROW.fullmatch(w)
        if match and int(match.group(1)) != row + 1:
            wrong.append(w)
        match = OWN_COLUMN.fullmatch(w)
        if match and int(match.group(1)) != column + 1:
            wrong.append(w)
    return wrong


def names_a_tile(words):
    return any(TILE.match(w) for w in words)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Target:
    """What is played: its processes, and its board as AT-SPI has it, read afresh each time."""

    def __init__(self, log):
        self.log = log
        self.processes = []
        self.table = None

    def applications(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None:
                yield app

    def find(self):
        raise NotImplementedError

    def position(self):
        """16 cells row by row, 0 for the blank."""
        raise NotImplementedError

    def settled(self):
        """The position once a shuffle is over."""
        try:
            first = self.position()
            time.sleep(0.2)
            return first if self.position() == first else None
        except (board.ReadError, GLib.Error, AttributeError):
            return None


class Program(Target):
    """The desktop program, with Qt's AT-SPI bridge on."""

    desktop = True

    def __init__(self, executable, log, output):
        super().__init__(log)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen([executable], env=env, stdin=subprocess.DEVNULL,
                                        stdout=output, stderr=subprocess.STDOUT)
        self.processes.append(self.process)

    def find(self):
        for app in self.applications():
            if app.get_process_id() != self.process.pid:
                continue
            # The suite reads the board between moves: nothing of it from a cache.
            app.set_cache_mask(Atspi.Cache.NONE)
            for j in range(app.get_child_count()):
                child = app.get_child_at_index(j)
                if child is not None and child.get_role() == Atspi.Role.TABLE:
                    self.table = child
                    return True
        return False

    def position(self):
        out = []
        for index in range(16):
            cell = self.table.get_accessible_at(index // 4, index % 4)
            if cell.get_child_count() == 0:
                out.append(0)
                continue
            out.append(int(cell.get_child_at_index(0).get_name()))
        if sorted(out) != list(range(16)):
            raise board.ReadError(f"not a position: {out}")
        return tuple(out)


class Site(Target):
    """The site, served from its folder by the project's own server, in a real window of a
    browser with a profile of its own."""

    desktop = False

    def __init__(self, browser, site, source, home, log):
        super().__init__(log)
        self.browser = browser
        server = subprocess.Popen(
            ["node", os.path.join(source, "scripts", "serve.mjs"), "--port", str(free_port()),
             site], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log, text=True)
        self.processes.append(server)
        line = server.stdout.readline()
        while line and not line.startswith("Open "):
            line = server.stdout.readline()
        match = re.search(r"http://\S+", line)
        if not match:
            raise Timeout(f"the server did not start: {line!r}")
        url = match.group(0)
        profile = os.path.join(home, f"{browser}-profile")
        os.makedirs(profile)
        if browser == "chromium":
            command = ["/usr/lib/chromium/chromium", "--force-renderer-accessibility",
                       f"--user-data-dir={profile}", "--no-first-run",
                       "--no-default-browser-check", "--disable-features=Translate",
                       "--password-store=basic", "--window-position=0,0",
                       "--window-size=900,700", url]
            if os.getuid() == 0:
                # Chromium starts sandboxed for anyone but root; --test-type spares the bar
                # that warns of the missing sandbox.
                command[1:1] = ["--no-sandbox", "--test-type"]
            self.name = "Chromium"
        else:
            # A fresh profile that opens the page alone: no first-run pages, no offer to
            # translate the Russian page.
            prefs = {
                "browser.shell.checkDefaultBrowser": "false",
                "browser.startup.homepage_override.mstone": '"ignore"',
                "browser.startup.homepage": '"about:blank"',
                "browser.startup.page": "0",
                "browser.startup.firstrunSkipsHomepage": "true",
                "startup.homepage_welcome_url": '""',
                "startup.homepage_welcome_url.additional": '""',
                "startup.homepage_override_url": '""',
                "datareporting.policy.firstRunURL": '""',
                "datareporting.policy.dataSubmissionEnabled": "false",
                "datareporting.healthreport.uploadEnabled": "false",
                "toolkit.telemetry.reportingpolicy.firstRun": "false",
                "browser.aboutwelcome.enabled": "false",
                "browser.translations.enable": "false",
                "browser.translations.automaticallyPopup": "false",
                "browser.newtabpage.enabled": "false",
                "browser.sessionstore.resume_from_crash": "false",
                "app.normandy.enabled": "false",
                "accessibility.force_disabled": "0",
            }
            with open(os.path.join(profile, "user.js"), "w", encoding="utf-8") as user:
                for name, value in prefs.items():
                    user.write(f'user_pref("{name}", {value});\n')
            command = ["/usr/lib/firefox-esr/firefox-esr", "--no-remote", "--new-instance",
                       "--profile", profile, "--window-size", "900,700", url]
            self.name = "Firefox"
        # Accessibility on from the start, as a desktop with a screen reader has it.
        env = dict(os.environ, GNOME_ACCESSIBILITY="1")
        self.processes.append(subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                               stdout=log, stderr=subprocess.STDOUT))

    def _tables(self, accessible, depth=0):
        try:
            role = accessible.get_role()
            if role == Atspi.Role.TABLE and accessible.get_name() == TITLE:
                yield accessible
                return
            count = accessible.get_child_count()
        except GLib.Error:
            return
        if depth > 30:
            return
        for i in range(count):
            try:
                child = accessible.get_child_at_index(i)
            except GLib.Error:
                continue
            if child is not None:
                yield from self._tables(child, depth + 1)

    def find(self):
        for app in self.applications():
            if (app.get_name() or "").lower() != self.name.lower():
                continue
            table = next(self._tables(app), None)
            if table is not None:
                app.set_cache_mask(Atspi.Cache.NONE)
                self.table = table
                return True
        return False

    def position(self):
        out = []
        try:
            rows = [self.table.get_child_at_index(r) for r in range(self.table.get_child_count())]
        except GLib.Error:
            rows = []
        if len(rows) != 4:
            # The table is made anew when the box leaves the page.
            self.find()
            raise board.ReadError(f"{len(rows)} rows")
        for row in rows:
            for c in range(row.get_child_count()):
                cell = row.get_child_at_index(c)
                tile = 0
                for k in range(cell.get_child_count()):
                    child = cell.get_child_at_index(k)
                    if child.get_role() == Atspi.Role.PUSH_BUTTON:
                        tile = int(child.get_name())
                out.append(tile)
        if sorted(out) != list(range(16)):
            raise board.ReadError(f"not a position: {out}")
        return tuple(out)


class Suite:
    def __init__(self, args):
        self.args = args
        self.results = Results()
        self.x = xdriver.XServer()
        debug_log = os.path.join(args.home, "orca-debug.out")
        self.speech = Speech(debug_log, args.speech_log)
        self.log = open(os.path.join(args.home, "output.log"), "w+b")  # noqa: SIM115
        # The game's own output apart: under a screen reader it must stay as clean.
        self.game_output = open(os.path.join(args.home, "game.log"), "w+b")  # noqa: SIM115
        self.processes = []
        wm = os.path.join(os.environ["XDG_CONFIG_HOME"], "openbox", "rc.xml")
        self.processes.append(subprocess.Popen(["openbox", "--config-file", wm],
                                               stdout=self.log, stderr=subprocess.STDOUT))
        xdriver.wait_for(self.x.window_manager, 20, "openbox")
        self.processes.append(subprocess.Popen(
            [sys.executable, os.path.join(HERE, "launch_orca.py"), "-u",
             os.path.join(args.home, "orca"), f"--debug-file={debug_log}"],
            stdout=self.log, stderr=subprocess.STDOUT))
        self.target = None
        self.focused = None  # the tile that had the focus last

    def check(self, name, ok, detail=""):
        """A check, and where it passed, what Orca said for it on a line of its own."""
        if self.results.check(name, ok, detail):
            if detail:
                print(f"           {detail}", flush=True)
            return True
        return False

    def key(self, name):
        mark = self.speech.mark()
        self.x.key(name)
        return mark

    def move(self, position, key, what=None):
        """Presses an arrow that moves a tile; its words must name the tile and its place, and
        any row or column Orca says of its own must be the tile's new one."""
        after = board.after_key(position, key)
        cell = position.index(0)
        tile = after[cell]
        mark = self.key(key)
        words = self.speech.wait_for(mark, lambda w: names_move(w, tile, cell),
                                     f"{tile} and {place_words(cell)} after {key}")
        wrong = wrong_own_place(words, tile, cell)
        if what or wrong:
            self.check(what or f"{key} moving {tile}: Orca's own row and column",
                       not wrong, f"{words}" + (f": {wrong} for {place_words(cell)}"
                                               if wrong else ""))
        self.focused = tile
        return after, words

    def start(self):
        speech = self.speech
        start = speech.mark()
        speech.wait_for(start, lambda w: any("Screen reader on" in x for x in w), "Orca")
        self.check("Orca started and speaks", True)

        mark = speech.mark()
        if self.args.game:
            self.target = Program(self.args.game, self.log, self.game_output)
        else:
            self.target = Site(self.args.browser, self.args.site, self.args.source,
                               self.args.home, self.log)
        self.processes[:0] = self.target.processes
        words = speech.wait_for(
            mark, lambda w: any("table with 4 rows 4 columns" in x for x in w), "the game's table")
        self.check("the board is told as a table when it shows", True, f"{words}")
        xdriver.wait_for(self.target.find, 60, "the game's table in the tree", interval=0.5)
        return xdriver.wait_for(self.target.settled, 20, "the first board")

    def script(self):
        speech = self.speech
        position = self.start()

        if self.target.desktop:
            # The first board, before any move, line by line in flat review.
            lines = []
            for key in [REVIEW_LINE] + [REVIEW_NEXT_LINE] * 3:
                words = self.speech.wait_for(self.key(key), lambda w: w, f"flat review {key}")
                lines.append(words[-1])
            expected = [" ".join(str(t) if t else "blank" for t in position[r * 4:r * 4 + 4])
                        for r in range(4)]
            self.check("flat review reads the first board row by row, the blank included",
                       lines == expected, f"{lines} for {expected}")

        # A tile, moved there and back and there again, and back by Enter: in the browser the
        # first arrow reaches the game, with no key of Orca's to switch its mode first.
        key = next(k for k in OPPOSITE if board.after_key(position, k))
        position, _ = self.move(position, key, f"the first move ({key}) names its tile and place")
        position, _ = self.move(position, OPPOSITE[key], "the same tile moved back is spoken")
        position, _ = self.move(position, key, "and moved there again")
        tile = self.focused
        mark = self.key("Return")
        words = speech.wait_for(mark, lambda w: names_move(w, tile, position.index(0)),
                                "Enter's move back")
        position = board.after_key(position, OPPOSITE[key])
        self.check("Enter's move back is spoken", True, f"{words}")

        # Where Am I on the focused tile gives its place.
        words = speech.wait_for(self.key(WHERE_AM_I),
                                lambda w: names_move(w, tile, position.index(tile)),
                                "Where Am I")
        self.check("Where Am I on a tile gives the tile and its place", True, f"{words}")

        # An arrow that moves nothing says no tile.
        while all(board.after_key(position, k) for k in OPPOSITE):
            # The blank up to the first row: Down moves the tile above it.
            position, _ = self.move(position, "Down")
        still = next(k for k in OPPOSITE if board.after_key(position, k) is None)
        words = speech.settle(self.key(still), silence=2 * SILENCE)
        self.check(f"an arrow that moves nothing ({still}) names no tile",
                   not names_a_tile(words), f"{words}")
        self.check("and it moved nothing", self.target.position() == position)

        # Another tile, then three keys a second: every tile starts to be heard.
        other = next(k for k in OPPOSITE if k not in (key, OPPOSITE[key]) and
                     board.after_key(position, k))
        position, _ = self.move(position, other, "a move of another tile is spoken")
        position = self.fast(position, other)

        # A whole game.
        keys = board.solve(position)
        failed = self.results.failed
        for key in keys[:-1]:
            position, _ = self.move(position, key)
        self.check(f"{len(keys) - 1} moves of a whole game each spoken with tile and place",
                   self.results.failed == failed)
        mark = self.key(keys[-1])
        words = speech.wait_for(mark, lambda w: any(CONGRATULATION in x for x in w), "the box")
        self.check("the winning move brings the box, its text spoken once",
                   sum(x.count(CONGRATULATION) for x in words) == 1, f"{words}")
        self.focused = board.SOLVED[position.index(0)]
        mark = self.key("Return")
        words = speech.settle(mark)
        solved = xdriver.wait_for(self.target.settled, 20, "the board after the box")
        self.check("Enter closes the box", solved == board.SOLVED, f"{solved}: {words}")

        # A new game, until the tile focused last can move first: it is spoken.
        key = None
        words = []
        for _ in range(40):
            mark = self.key("F2")
            words = speech.settle(mark)
            position = xdriver.wait_for(self.target.settled, 20, "the new game")
            key = next((k for k in OPPOSITE if board.after_key(position, k) and
                        board.after_key(position, k)[position.index(0)] == self.focused), None)
            if key:
                break
        self.check("F2 starts a new game", position != board.SOLVED and board.solvable(position),
                   f"{words}")
        if key is None:
            self.results.skip("the first move of a new game on the tile focused last",
                              "forty new games never put it beside the blank")
            return
        self.move(position, key, f"the first move of a new game, of {self.focused}, focused "
                  "last, is spoken")

    def fast(self, position, key):
        """Keys a third of a second apart, the tile last moved back and forth: each move's
        words must start with its tile, so that the tile is heard however soon the next key
        cuts them short."""
        speech = self.speech
        keys = [key if i % 2 else OPPOSITE[key] for i in range(6)]
        mark = speech.mark()
        tiles = []
        for k in keys:
            after = board.after_key(position, k)
            tiles.append(after[position.index(0)])
            position = after
            self.x.key(k)
            time.sleep(1 / 3)
        speech.wait_for(mark, lambda w: names_move(w, tiles[-1], position.index(tiles[-1])),
                        "the last of the fast moves")
        started = [text for state, text in speech.heard_since(mark) if state == "start"]
        heard = [int(m.group(1)) for m in (TILE.match(text) for text in started) if m]
        said = [int(m.group(1)) for m in (TILE.match(text) for text in speech.since(mark)) if m]
        if self.target.desktop:
            self.check("at three keys a second the voice starts on each moved tile",
                       heard == tiles, f"tiles {tiles}, the voice started {started}")
        else:
            # In a page a tile that moves changes cells, and Orca says the row or column that
            # changed before it, where the next key cuts the voice short.
            self.check("at three keys a second Orca names each moved tile", said == tiles,
                       f"tiles {tiles}, said {speech.since(mark)}, the voice started {started}")
        self.focused = tiles[-1]
        return position

    def finish(self):
        for process in self.processes:
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.args.game:
            # Orca asks about every tile object that a move left behind; Qt's bridge would warn
            # of each such query.
            self.game_output.seek(0)
            lines = self.game_output.read().decode("utf-8", "replace").splitlines()
            gone = [line for line in lines if "Could not find accessible" in line]
            self.check("Qt warned of no query of a gone object", not gone,
                       f"{len(gone)} times, as {gone[:1]}")
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")


def main():
    parser = argparse.ArgumentParser()
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--game", help="the desktop program")
    what.add_argument("--site", help="the site's folder, played in --browser")
    parser.add_argument("--browser", choices=["chromium", "firefox"], default="firefox")
    parser.add_argument("--source", required=True)
    parser.add_argument("--home", required=True)
    parser.add_argument("--speech-log", required=True)
    args = parser.parse_args()
    suite = Suite(args)
    try:
        suite.script()
    except (Timeout, board.ReadError) as error:
        suite.check("the script ran to its end", False, f"{type(error).__name__}: {error}")
    finally:
        output = suite.finish()
    if suite.results.failed:
        print("--- what Orca said:")
        print("\n".join(suite.speech.said))
        print("--- the browser's, openbox's and Orca's output:")
        print(output[-4000:])
    print(f"{suite.results.passed} passed, {suite.results.failed} failed")
    return 0 if suite.results.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
