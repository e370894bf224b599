#!/usr/bin/python3
"""The game as a blind player hears it: Debian's Orca over the real executable, played with the
keyboard alone through the X server, and what Orca said read from its own debug log (its
"SPEECH OUTPUT" lines) and what reached the voice from speech-dispatcher's.

Every move must be spoken with the moved tile's number and its new place, the tile first:
a tile moved there and back, Enter's move back, another tile, the first move of a new game on
the tile that had the focus last, each move of a whole game; an arrow that moves nothing says
no tile. At three keys a second each moved tile is still heard. Before any move the board
reads line by line in Orca's flat review, the blank included, and Where Am I on a tile gives
its place. The box is spoken with its text once, and Enter closes it."""

import argparse
import os
import re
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


def tile_words(tile):
    """Orca's words for the tile: its name and role, maybe with more after them."""
    return re.compile(rf"{tile} (push )?button\b")


def place_words(cell):
    row, column = divmod(cell, 4)
    return f"row {row + 1}, column {column + 1}"


def names_move(words, tile, cell):
    """The words name the tile and then its place."""
    said_tile = [i for i, w in enumerate(words) if tile_words(tile).match(w)]
    said_place = [i for i, w in enumerate(words) if place_words(cell) in w]
    return bool(said_tile and said_place and said_tile[0] <= said_place[-1])


def names_a_tile(words):
    return any(re.match(r"\d+ (push )?button\b", w) for w in words)


class Game:
    """The game's process and its board as AT-SPI has it, read afresh each time."""

    def __init__(self, executable, log):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen([executable], env=env, stdin=subprocess.DEVNULL,
                                        stdout=log, stderr=subprocess.STDOUT)
        self.table = None

    def find(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None or app.get_process_id() != self.process.pid:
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
        """16 cells row by row, 0 for the blank."""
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

    def settled(self):
        """The position once a shuffle is over."""
        try:
            first = self.position()
            time.sleep(0.2)
            return first if self.position() == first else None
        except (board.ReadError, GLib.Error):
            return None


class Suite:
    def __init__(self, args):
        self.args = args
        self.results = Results()
        self.x = xdriver.XServer()
        debug_log = os.path.join(args.home, "orca-debug.out")
        self.speech = Speech(debug_log, args.speech_log)
        self.log = open(os.path.join(args.home, "output.log"), "w+b")  # noqa: SIM115
        self.processes = []
        wm = os.path.join(os.environ["XDG_CONFIG_HOME"], "openbox", "rc.xml")
        self.processes.append(subprocess.Popen(["openbox", "--config-file", wm],
                                               stdout=self.log, stderr=subprocess.STDOUT))
        xdriver.wait_for(self.x.window_manager, 20, "openbox")
        self.processes.append(subprocess.Popen(
            [sys.executable, os.path.join(HERE, "launch_orca.py"), "-u",
             os.path.join(args.home, "orca"), f"--debug-file={debug_log}"],
            stdout=self.log, stderr=subprocess.STDOUT))
        self.game = None
        self.focused = None  # the tile that had the focus last

    def check(self, name, ok, detail=""):
        return self.results.check(name, ok, detail)

    def key(self, name):
        mark = self.speech.mark()
        self.x.key(name)
        return mark

    def move(self, position, key, what=None):
        """Presses an arrow that moves a tile; its words must name the tile and its place."""
        after = board.after_key(position, key)
        cell = position.index(0)
        tile = after[cell]
        mark = self.key(key)
        words = self.speech.wait_for(mark, lambda w: names_move(w, tile, cell),
                                     f"{tile} and {place_words(cell)} after {key}")
        if what:
            self.check(what, True, f"{words}")
        self.focused = tile
        return after, words

    def script(self):
        speech = self.speech
        start = speech.mark()
        speech.wait_for(start, lambda w: any("Screen reader on" in x for x in w), "Orca")
        self.check("Orca started and speaks", True)

        mark = speech.mark()
        self.game = Game(self.args.game, self.log)
        speech.wait_for(mark, lambda w: any("table with 4 rows 4 columns" in x for x in w),
                        "the game's window")
        xdriver.wait_for(self.game.find, 20, "the game's table in the tree")
        position = xdriver.wait_for(self.game.settled, 20, "the first board")

        # The first board, before any move, line by line in flat review.
        lines = []
        for key in [REVIEW_LINE] + [REVIEW_NEXT_LINE] * 3:
            words = self.speech.wait_for(self.key(key), lambda w: w, f"flat review {key}")
            lines.append(words[-1])
        expected = [" ".join(str(t) if t else "blank" for t in position[r * 4:r * 4 + 4])
                    for r in range(4)]
        self.check("flat review reads the first board row by row, the blank included",
                   lines == expected, f"{lines} for {expected}")

        # A tile, moved there and back and there again, and back by Enter.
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
        still = next((k for k in OPPOSITE if board.after_key(position, k) is None), None)
        if still is None:
            other = next(k for k in OPPOSITE if k not in (key, OPPOSITE[key]) and
                         board.after_key(position, k))
            position, _ = self.move(position, other)
            still = next(k for k in OPPOSITE if board.after_key(position, k) is None)
        words = speech.settle(self.key(still), silence=2 * SILENCE)
        self.check(f"an arrow that moves nothing ({still}) names no tile",
                   not names_a_tile(words), f"{words}")
        self.check("and it moved nothing", self.game.position() == position)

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
                   sum(CONGRATULATION in w for w in words) == 1, f"{words}")
        self.focused = board.SOLVED[position.index(0)]
        mark = self.key("Return")
        speech.settle(mark)
        self.check("Enter closes the box", self.game.position() == board.SOLVED)

        # A new game, until the tile focused last can move first: it is spoken.
        for _ in range(40):
            mark = self.key("F2")
            speech.settle(mark)
            position = xdriver.wait_for(self.game.settled, 20, "the new game")
            key = next((k for k in OPPOSITE if board.after_key(position, k) and
                        board.after_key(position, k)[position.index(0)] == self.focused), None)
            if key:
                break
        self.check("F2 starts a new game", position != board.SOLVED and board.solvable(position))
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
        heard = [int(m.group(1)) for m in
                 (re.fullmatch(r"(\d+) (push )?button\.?", text) for text in started) if m]
        self.check("at three keys a second the voice starts on each moved tile",
                   heard == tiles, f"tiles {tiles}, the voice started {started}")
        self.focused = tiles[-1]
        return position

    def finish(self):
        for process in reversed(self.processes + ([self.game.process] if self.game else [])):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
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
        print("--- the game's, openbox's and Orca's output:")
        print(output[-4000:])
    print(f"{suite.results.passed} passed, {suite.results.failed} failed")
    return 0 if suite.results.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
