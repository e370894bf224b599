#!/usr/bin/python3
"""The game's own executable read as a screen reader reads it: through AT-SPI, with its
cache and its events, from inside the accessibility library's own main loop, as Orca runs.
Input is the keyboard alone, sent through the X server by XTest.

The board is read from the tree only: the table's rows and columns, each cell's push button
(its name the tile's number) or none for the blank. The tree is checked against the window
on the screen; then the game is solved by arrow keys, each move read back from the tree and
from the focus it gives the moved tile; the congratulation box is met in the tree and closed
by Enter (F2 under it does nothing); F2 then starts a new game."""

import argparse
import os
import subprocess
import sys
import tempfile
import time
import traceback

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "x"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import board  # noqa: E402
import careless_reader  # noqa: E402
import xdriver  # noqa: E402
from results import Results  # noqa: E402
from xdriver import Timeout  # noqa: E402

TITLE = "Сдвигуша by Drovnik"
CONGRATULATION = "Поздравляю!"
OPPOSITE = {"Left": "Right", "Right": "Left", "Up": "Down", "Down": "Up"}


class Wait:
    """What a step of the script waits for: a condition that returns something true."""

    def __init__(self, condition, timeout, what):
        self.condition = condition
        self.timeout = timeout
        self.what = what


def run_in_main_loop(script, results):
    """Runs the script, a generator of Waits, inside the library's main loop: its events and
    its cache then work as a screen reader's do."""
    state = {"wait": None, "deadline": 0.0}

    def advance(step):
        state["wait"] = step
        state["deadline"] = time.monotonic() + step.timeout

    def tick():
        try:
            wait = state["wait"]
            if wait is None:
                advance(next(script))
                return True
            value = wait.condition()
            if value:
                advance(script.send(value))
            elif time.monotonic() > state["deadline"]:
                advance(script.throw(Timeout(f"timed out waiting for {wait.what}")))
            return True
        except StopIteration:
            pass
        except Exception as error:  # noqa: BLE001: every failure is reported the same way
            results.check("the script ran to its end", False, f"{type(error).__name__}: {error}")
            if not isinstance(error, (Timeout, board.ReadError)):
                traceback.print_exc(file=sys.stdout)
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add(10, tick)
    pyatspi.Registry.start()


def role(accessible):
    return accessible.getRole()


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


class Reader:
    """The game's tree as a reader holds it, and the focus events it was sent."""

    def __init__(self, pid):
        self.pid = pid
        self.app = None
        self.table = None
        self.focused = []  # the sources of focus events, in order
        pyatspi.Registry.registerEventListener(self._on_focus, "focus:",
                                               "object:state-changed:focused")

    def _on_focus(self, event):
        if event.type.startswith("focus") or event.detail1 == 1:
            if self.app is not None and event.host_application == self.app:
                self.focused.append((event.type, event.source))

    def find(self):
        """The game's application and its table, once both are in the tree."""
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None or app.get_process_id() != self.pid:
                continue
            for j in range(app.childCount):
                child = app.getChildAtIndex(j)
                if child is not None and role(child) == pyatspi.ROLE_TABLE:
                    self.app = app
                    self.table = child
                    return True
        return False

    def windows(self, wanted):
        return [w for w in (self.app.getChildAtIndex(i) for i in range(self.app.childCount))
                if w is not None and role(w) in wanted]

    def cell(self, row, column):
        return self.table.queryTable().getAccessibleAt(row, column)

    def tile(self, row, column):
        cell = self.cell(row, column)
        return cell.getChildAtIndex(0) if cell.childCount else None

    def position(self):
        """The board in the tree: 16 cells row by row, 0 for the blank."""
        table = self.table.queryTable()
        if (table.nRows, table.nColumns) != (4, 4):
            raise board.ReadError(f"a table of {table.nRows}x{table.nColumns}")
        position = []
        for row in range(4):
            for column in range(4):
                cell = table.getAccessibleAt(row, column)
                if cell is None or role(cell) != pyatspi.ROLE_TABLE_CELL:
                    raise board.ReadError(f"no cell at {row}, {column}")
                if cell.childCount == 0:
                    position.append(0)
                    continue
                button = cell.getChildAtIndex(0)
                if cell.childCount != 1 or role(button) != pyatspi.ROLE_PUSH_BUTTON:
                    raise board.ReadError(f"the cell at {row}, {column} holds no one button")
                position.append(int(button.name))
        if sorted(position) != list(range(16)):
            raise board.ReadError(f"not a position: {position}")
        return tuple(position)

    def settled(self):
        """The position once a shuffle is over: every tile takes input again."""
        try:
            position = self.position()
            for index, tile in enumerate(position):
                if tile and not self.tile(index // 4, index % 4).getState().contains(
                        pyatspi.STATE_SENSITIVE):
                    return None
        except board.ReadError:
            return None
        except GLib.GError:
            # A tile that moved is a new object: one read while the shuffle moved it is gone.
            return None
        return position

    def place_of(self, button):
        """Where the tree says a button is: from its parent cell, as the table counts it."""
        cell = button.parent
        if cell is None or role(cell) != pyatspi.ROLE_TABLE_CELL or cell.parent != self.table:
            return None
        index = cell.getIndexInParent()
        table = self.table.queryTable()
        return table.getRowAtIndex(index), table.getColumnAtIndex(index)


class Suite:
    def __init__(self, args):
        self.args = args
        self.results = Results()
        self.x = xdriver.XServer()
        self.log = tempfile.TemporaryFile()
        # The bridge is on whatever the desktop's settings say: this session has none.
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.process = subprocess.Popen([args.game], env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.reader = Reader(self.process.pid)

    def check(self, name, ok, detail=""):
        return self.results.check(name, ok, detail)

    def window(self):
        windows = [w for w in self.x.windows_of(self.process.pid) if self.x.viewable(w)]
        return windows[0] if len(windows) == 1 else None

    def check_tree(self, position, when):
        """The whole table against the position and the window on the screen."""
        reader = self.reader
        table = reader.table.queryTable()
        client = self.x.client_rect(self.window())
        self.check(f"{when}: the table covers the window",
                   extents(reader.table) == (client.x, client.y, 235, 235),
                   f"{extents(reader.table)} over {client}")
        self.check(f"{when}: the table is the window, titled", reader.table.name == TITLE,
                   reader.table.name)
        wrong = []
        for index in range(16):
            row, column = divmod(index, 4)
            place = (client.x + board.MARGIN + board.PITCH * column,
                     client.y + board.MARGIN + board.PITCH * row, board.TILE, board.TILE)
            cell = reader.cell(row, column)
            if reader.table.getChildAtIndex(index) != cell:
                wrong.append(f"child {index} is not the cell at {row}, {column}")
            if cell.getIndexInParent() != index or (table.getRowAtIndex(index),
                                                    table.getColumnAtIndex(index)) != (row, column):
                wrong.append(f"the cell at {row}, {column} counts itself elsewhere")
            if extents(cell) != place:
                wrong.append(f"the cell at {row}, {column} is at {extents(cell)}")
            button = reader.tile(row, column)
            if position[index] == 0:
                if button is not None or cell.name != "blank":
                    wrong.append(f"the blank at {row}, {column} holds something, or is not "
                                 f"named blank: {cell.name!r}")
                continue
            if button.description != f"row {row + 1}, column {column + 1}":
                wrong.append(f"{button.name} at {row}, {column} says it is at "
                             f"{button.description!r}")
            if button.parent != cell or reader.place_of(button) != (row, column):
                wrong.append(f"{button.name} has another parent than its cell")
            if extents(button) != place:
                wrong.append(f"{button.name} at {row}, {column} is at {extents(button)}")
            if button.queryAction().nActions < 1 or button.queryAction().getName(0) != "Press":
                wrong.append(f"{button.name} cannot be pressed")
        self.check(f"{when}: each cell and its button where the screen has them", not wrong,
                   "; ".join(wrong[:4]))

    def focus_on(self, since, name):
        """The first focus event since the mark for the button of that name."""
        for kind, source in self.reader.focused[since:]:
            if source.name == name and role(source) == pyatspi.ROLE_PUSH_BUTTON:
                return source
        return None

    def move(self, position, key):
        """Presses an arrow; the tree must show the move, and the moved tile focused in its
        new cell."""
        expected = board.after_key(position, key)
        blank = position.index(0)
        moved = str(expected[blank])
        mark = len(self.reader.focused)
        self.x.key(key)
        # The reader takes the bus's events in order, the first shuffle's many before the
        # move's: on busy cores that backlog alone can take seconds.
        button = yield Wait(lambda: self.focus_on(mark, moved), 30, f"{moved} focused by {key}")
        # By the time the focus is told, the tree has the move.
        got = self.reader.position()
        self.check_quietly(got == expected, f"{key} moves {moved} in the tree",
                           f"{got} for {expected}")
        place = self.reader.place_of(button)
        self.check_quietly(place == divmod(blank, 4) and
                           button.getState().contains(pyatspi.STATE_FOCUSED),
                           f"{moved} focused in its new cell", f"at {place}")
        return expected

    def check_quietly(self, ok, name, detail):
        """A check of a move: only its failure is told, the moves being many."""
        if not ok:
            self.check(name, False, detail)
        self.quiet_checks += 1

    def script(self):
        reader = self.reader
        yield Wait(reader.find, 20, "the game's table in the tree")
        self.check("the game's window is a table in the tree", True)
        yield Wait(self.window, 10, "the game's window on the screen")
        position = yield Wait(self.shuffled, 20, "a shuffled board in the tree")
        self.check("the first board is shuffled", position != board.SOLVED and
                   board.solvable(position), f"{position}")
        self.check_tree(position, "the first board")

        # A careless reader: integers no proper reader passes crash nothing and move nothing;
        # a reader's press moves the tile it presses.
        if not self.careless(position):
            return
        position = self.press_beside_blank(position)

        # A tile moved there and back is focused each time, in each of its cells.
        self.quiet_checks = 0
        key = next(k for k in ("Left", "Right", "Up", "Down") if board.after_key(position, k))
        position = yield from self.move(position, key)
        position = yield from self.move(position, OPPOSITE[key])
        self.check("a tile moved and moved back is focused in each cell", True)

        keys = board.solve(position)
        failed = self.results.failed
        for key in keys[:-1]:
            position = yield from self.move(position, key)
        self.check(f"{len(keys) - 1} moves read back from the tree ({self.quiet_checks} checks)",
                   self.results.failed == failed)

        # The last move wins: the box, in the tree with its text.
        last = keys[-1]
        blank = position.index(0)
        winner = str(board.after_key(position, last)[blank])
        self.x.key(last)
        boxes = yield Wait(lambda: reader.windows((pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)),
                           10, "the box in the tree")
        box = boxes[0]
        texts = self.texts(box)
        self.check("the box is a dialog titled as the program, with its text and OK",
                   box.name == TITLE and CONGRATULATION in texts and "OK" in texts,
                   f"{pyatspi.Accessible.getRoleName(box)} {box.name!r} holding {texts}")
        self.check("the board under the box is solved", reader.position() == board.SOLVED)
        # A reader's press under the box moves nothing, whichever tile it presses.
        pressed = []
        got = board.SOLVED
        for index in range(16):
            tile = reader.tile(index // 4, index % 4)
            if tile is not None and tile.queryAction().getName(0) == "Press":
                tile.queryAction().doAction(0)
                pressed.append(tile.name)
                got = self.bus.board(self.bus_name, self.table_path)
                if got != board.SOLVED:
                    break
        self.check(f"a reader's press of each of the {len(pressed)} tiles under the box moves "
                   "nothing", len(pressed) == 15 and got == board.SOLVED,
                   f"pressing {pressed[-1] if pressed else 'none'} made {got}")

        # F2 under the box does nothing: the keys are taken in order, so once Enter has
        # closed the box, F2 has been handled, and the board is still the solved one.
        mark = len(reader.focused)
        self.x.key("F2")
        self.x.key("Return")
        yield Wait(lambda: not reader.windows((pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)), 10,
                   "the box to close")
        self.check("Enter closes the box; F2 under it left the board solved",
                   reader.position() == board.SOLVED, f"{reader.position()}")
        button = yield Wait(lambda: self.focus_on(mark, winner), 30, f"{winner} focused")
        self.check(f"the winning tile {winner} has the focus in its cell once the box is gone",
                   reader.place_of(button) == divmod(board.SOLVED.index(int(winner)), 4),
                   f"{reader.place_of(button)}")

        self.x.key("F2")
        position = yield Wait(lambda: self.shuffled(), 20, "F2 to shuffle")
        self.check("F2 starts a new game", board.solvable(position), f"{position}")
        self.check_tree(position, "the board after F2")

    def careless(self, position):
        """Every method of the game's objects that takes integers, called over D-Bus with
        each hostile row: the game answers on, and the board is as it was. False when the
        game is gone."""
        self.bus = careless_reader.Bus()
        self.bus_name = self.bus.name_of(self.process.pid)
        self.table_path = next(
            path for path in self.bus.objects(self.bus_name)
            if self.bus.call(self.bus_name, path, careless_reader.ACCESSIBLE, "GetRole")[0] ==
            int(pyatspi.ROLE_TABLE))
        calls, methods, crashed = careless_reader.call_hostile(self.bus, self.bus_name,
                                                               self.process)
        self.check(f"no call of {methods} methods taking integers crashes the game, of {calls} "
                   f"with rows, columns and indices of {careless_reader.HOSTILE_INTS}",
                   crashed is None, f"gone after {crashed}")
        if crashed is not None:
            return False
        got = self.bus.board(self.bus_name, self.table_path)
        self.check("the board is as it was", got == position, f"{got} for {position}")
        return True

    def press_beside_blank(self, position):
        """A reader's press (the Press action) of a tile beside the blank moves it, as a
        click does."""
        key = next(k for k in ("Left", "Right", "Up", "Down") if board.after_key(position, k))
        expected = board.after_key(position, key)
        moved = expected[position.index(0)]
        at = position.index(moved)
        self.reader.tile(at // 4, at % 4).queryAction().doAction(0)
        got = self.bus.board(self.bus_name, self.table_path)
        self.check(f"a reader's press moves {moved} into the blank", got == expected,
                   f"{got} for {expected}")
        return got

    def shuffled(self):
        position = self.reader.settled()
        return position if position not in (None, board.SOLVED) else None

    @staticmethod
    def texts(accessible, depth=0):
        out = [accessible.name] if accessible.name else []
        if depth < 4:
            for i in range(accessible.childCount):
                child = accessible.getChildAtIndex(i)
                if child is not None:
                    out += Suite.texts(child, depth + 1)
        return out

    def finish(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                self.check("the game ends on SIGTERM", False)
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    suite = Suite(args)
    try:
        run_in_main_loop(suite.script(), suite.results)
    finally:
        output = suite.finish()
    if suite.results.failed and output:
        print("--- the game's output:")
        print(output)
    print(f"{suite.results.passed} passed, {suite.results.failed} failed")
    return 0 if suite.results.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
