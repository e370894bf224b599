#!/usr/bin/python3
"""The game's own executable under a real window manager, on an X server of its own, driven
from outside through the server: keys and clicks by XTest, the window manager's requests as a
pager, a taskbar or the user's mouse would make them. The board is read from the screen.

Three runs of the game: one plays, wins and looks at the congratulation box; one asks the
window manager to resize, maximise, tile, minimise and restore the window; one closes it by
the window manager's key. Each ends through the window manager's close, with status 0."""

import argparse
import os
import subprocess
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "x"))
import board  # noqa: E402
import xdriver  # noqa: E402
from results import Results  # noqa: E402
from xdriver import Rect, ReferenceWindow, Timeout, wait_for  # noqa: E402

TITLE = "Сдвигуша by Drovnik"
# Where the window's description puts it, and its size. Under a window manager the position
# is the frame's top-left corner, as Qt's move() places a top-level window and as the
# original platform's Left and Top do; with no window manager there is no frame.
PLACE = (266, 116)
SIZE = (235, 235)
PARK = (1200, 300)  # where the pointer waits: over no window of the game's

PMinSize = 16
PMaxSize = 32


class Game:
    def __init__(self, x, executable, reader):
        self.x = x
        self.reader = reader
        self.log = tempfile.TemporaryFile()
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        self.process = subprocess.Popen([executable], env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.main = wait_for(self._find_main, 20, "the game's window")

    def _find_main(self):
        for win in self.x.windows_of(self.process.pid):
            kinds = self.x.atoms(win, "_NET_WM_WINDOW_TYPE")
            if "_NET_WM_WINDOW_TYPE_DIALOG" not in kinds and self.x.viewable(win):
                return win
        return None

    def boxes(self):
        return [w for w in self.x.windows_of(self.process.pid)
                if w.id != self.main.id and self.x.viewable(w)]

    def client(self):
        return self.x.client_rect(self.main)

    def picture(self):
        return self.x.grab(self.client())

    def read(self, picture=None):
        try:
            return self.reader.read(picture or self.picture())
        except board.ReadError:
            return None

    def settled(self, timeout=20):
        """The position once the board has stood still for a few looks."""
        state = {"last": None, "same": 0, "error": None}

        def still():
            picture = self.picture()
            if picture.data == state["last"]:
                state["same"] += 1
            else:
                state["last"] = picture.data
                state["same"] = 0
            if state["same"] < 3:
                return None
            try:
                return self.reader.read(picture)
            except board.ReadError as error:
                state["error"] = error
                return None

        try:
            return wait_for(still, timeout, "a still board", interval=0.1)
        except Timeout:
            raise board.ReadError(f"the board never stood still and readable "
                                  f"({state['error']})") from None

    def press(self, key, position):
        """Presses an arrow and waits for the board to show its move."""
        expected = board.after_key(position, key)
        self.x.key(key)
        wait_for(lambda: self.read() == expected, 5, f"{key} to move a tile")
        return expected

    def wait_exit(self, timeout=15):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def finish(self):
        """Ends the game if it still runs; returns what it printed."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")


# What the window manager is told.

def program_icon(path):
    """The program's icon from its XPM source, as ARGB values."""
    strings = []
    with open(path, encoding="ascii") as source:
        for line in source:
            line = line.strip()
            if line.startswith('"'):
                strings.append(line[1:line.rindex('"')])
    width, height, colours, per_pixel = (int(v) for v in strings[0].split()[:4])
    table = {}
    for entry in strings[1:1 + colours]:
        key, words = entry[:per_pixel], entry[per_pixel:].split()
        value = words[words.index("c") + 1]
        table[key] = 0 if value.lower() == "none" else 0xFF000000 | int(value[1:], 16)
    pixels = []
    for row in strings[1 + colours:1 + colours + height]:
        pixels += [table[row[i:i + per_pixel]] for i in range(0, width * per_pixel, per_pixel)]
    return width, height, pixels


def icon_problem(x, win, icon):
    value = x.prop(win, "_NET_WM_ICON", xdriver.Xatom.CARDINAL)
    if not value:
        return "no _NET_WM_ICON"
    width, height, pixels = icon
    i = 0
    sizes = []
    while i + 2 <= len(value):
        w, h = value[i], value[i + 1]
        data = list(value[i + 2:i + 2 + w * h])
        sizes.append(f"{w}x{h}")
        if (w, h) == (width, height):
            same = all((a >> 24) == 0 if b == 0 else a == b for a, b in zip(data, pixels))
            return None if same else f"a {w}x{h} icon that is not the program's"
        i += 2 + w * h
    return f"icons of {', '.join(sizes)}, none {width}x{height}"


def hints_problems(x, win, size):
    problems = []
    hints = win.get_wm_normal_hints()
    if hints is None or not (hints.flags & PMinSize and hints.flags & PMaxSize):
        problems.append("WM_NORMAL_HINTS give no minimum and maximum size")
    elif ((hints.min_width, hints.min_height) != (hints.max_width, hints.max_height) or
          (hints.min_width, hints.min_height) != size):
        problems.append(f"WM_NORMAL_HINTS allow {hints.min_width}x{hints.min_height} to "
                        f"{hints.max_width}x{hints.max_height}")
    motif = x.prop(win, "_MOTIF_WM_HINTS")
    if not motif:
        problems.append("no _MOTIF_WM_HINTS: a window manager may offer every function")
    else:
        flags, functions, decorations = motif[0], motif[1], motif[2]
        text = "_MOTIF_WM_HINTS " + ", ".join(hex(v) for v in motif[:3])
        if not flags & xdriver.MWM_HINTS_FUNCTIONS:
            problems.append(f"{text}: no functions, so all of them")
        elif functions & (xdriver.MWM_FUNC_ALL | xdriver.MWM_FUNC_RESIZE |
                          xdriver.MWM_FUNC_MAXIMIZE):
            problems.append(f"{text}: the functions allow resizing or maximising")
        if flags & xdriver.MWM_HINTS_DECORATIONS and decorations & (
                xdriver.MWM_DECOR_ALL | xdriver.MWM_DECOR_RESIZEH | xdriver.MWM_DECOR_MAXIMIZE):
            problems.append(f"{text}: the decorations have resize handles or a maximise button")
    return problems


def allowed_actions_problems(x, win, wanted):
    actions = set(x.atoms(win, "_NET_WM_ALLOWED_ACTIONS"))
    problems = [a for a in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                            "_NET_WM_ACTION_MAXIMIZE_VERT") if a in actions]
    problems += [f"no {a}" for a in wanted if a not in actions]
    return problems


def wait_framed(x, win):
    """Waits until a window manager has framed the window and it stands still."""
    state = {"last": None, "same": 0}

    def still():
        if not x.viewable(win):
            return None
        if x.window_manager() is not None and x.prop(win, "_NET_FRAME_EXTENTS") is None:
            return None
        rect = (x.frame_rect(win), x.frame_extents(win))
        if rect == state["last"]:
            state["same"] += 1
        else:
            state["last"] = rect
            state["same"] = 0
        return rect[0] if state["same"] >= 3 else None

    return wait_for(still, 10, "the window framed and still", interval=0.05)


# The title as the window manager draws it.

class TitleTemplate:
    """The pixels of the title text in a title bar, learnt from a window of the suite's own
    that is wide enough to show it whole: drawn with and without the title, the two differ
    exactly in the text."""

    def __init__(self, x, output):
        ref = ReferenceWindow(x, TITLE, 900, 80, x=150, y=420)
        try:
            wait_framed(x, ref.win)
            x.request_activate(ref.win)
            wait_for(lambda: x.active_window() == ref.win.id, 5, "the wide window active")
            left, right, top, bottom = x.frame_extents(ref.win)
            frame = x.frame_rect(ref.win)
            strip = Rect(frame.x, frame.y, frame.width, top)
            titled = self._still(x, strip)
            ref.set_title("")
            wait_for(lambda: x.grab(strip).data != titled.data, 5, "the title bar redrawn")
            empty = self._still(x, strip)
        finally:
            ref.destroy()
        titled.save(os.path.join(output, "title-reference.png"))
        points = []
        for py in range(strip.height):
            for px in range(strip.width):
                a, b = titled.rgb(px, py), empty.rgb(px, py)
                if max(abs(a[i] - b[i]) for i in range(3)) > 40:
                    points.append((px, py))
        if not points:
            raise Timeout("the window manager draws no title text")
        x0 = min(p[0] for p in points)
        y0 = min(p[1] for p in points)
        self.width = max(p[0] for p in points) + 1 - x0
        self.height = max(p[1] for p in points) + 1 - y0
        self.top = y0  # the text's first row from the frame's top
        self.bar = top  # the title bar's height
        self.pixels = [(px - x0, py - y0, titled.rgb(px, py)) for px, py in points]

    @staticmethod
    def _still(x, rect):
        state = {"last": None}

        def same():
            picture = x.grab(rect)
            if state["last"] is not None and picture.data == state["last"].data:
                return picture
            state["last"] = picture
            return None

        return wait_for(same, 5, "a still title bar", interval=0.1)

    def find(self, strip):
        """How far the best place in a title bar is from the whole title, per pixel."""
        rows = [self.top] if strip.height == self.bar else range(strip.height - self.height + 1)
        best = None
        limit = 255 * 3 * len(self.pixels)
        for oy in rows:
            for ox in range(strip.width - self.width + 1):
                total = 0
                for px, py, rgb in self.pixels:
                    got = strip.rgb(ox + px, oy + py)
                    total += abs(got[0] - rgb[0]) + abs(got[1] - rgb[1]) + abs(got[2] - rgb[2])
                    if total >= limit:
                        break
                if total < limit:
                    limit = total
                    best = total
        if best is None:
            return float("inf")
        return best / (3 * len(self.pixels))


# The resizes a window manager is asked for. Each goes to the game and then to a plain
# resizable window of the suite's own: once the window manager has resized that one, it has
# handled the game's request too; where it resizes not even that one, the request is not
# one it honours, and is skipped.

def _state(*states):
    def apply(x, win):
        x.request_state(win, *states)
    return apply


def _moveresize(x, win):
    x.request_moveresize(win, 600, 500)


def _configure(x, win):
    x.request_configure(win, 600, 500)


def _title_double_click(x, win):
    frame = x.frame_rect(win)
    top = x.frame_extents(win)[2]
    x.click(frame.x + frame.width // 2, frame.y + top // 2, count=2)
    x.move_pointer(*PARK)


def _corner_drag(x, win):
    frame = x.frame_rect(win)
    # Inside the frame's border, whatever its width.
    inset = 1 + min(x.frame_extents(win)[1], x.frame_extents(win)[3]) // 2
    corner = (frame.x + frame.width - inset, frame.y + frame.height - inset)
    x.drag(corner, (corner[0] + 150, corner[1] + 120))
    x.move_pointer(*PARK)


def _key_on(keys):
    def apply(x, win):
        x.request_activate(win)
        wait_for(lambda: x.active_window() == win.id, 5, "the window active")
        x.key(*keys)
    return apply


MAXIMISED = ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")

REQUESTS = [
    ("a maximise request (_NET_WM_STATE)", _state(*MAXIMISED), MAXIMISED),
    ("a move-resize request (_NET_MOVERESIZE_WINDOW)", _moveresize, ()),
    ("another client's resize (ConfigureWindow, as xdotool windowsize)", _configure, ()),
    ("a fullscreen request", _state("_NET_WM_STATE_FULLSCREEN"),
     ("_NET_WM_STATE_FULLSCREEN",)),
    ("a double-click on the title bar", _title_double_click, MAXIMISED),
    ("a drag of the frame's corner", _corner_drag, ()),
]
TILE = {
    "icewm": ("icewm's tile to the left half (its menu's Tile, by a key bound to it)",
              _key_on(("F1", "Control_L", "Alt_L", "Shift_L"))),
    "xfwm4": ("xfwm4's tile to the left half (its key, Super+KP_Left)",
              _key_on(("KP_Left", "Super_L"))),
}


def control_window(x):
    ref = ReferenceWindow(x, "wm suite: a resizable window", 300, 200, x=760, y=420)
    wait_framed(x, ref.win)
    return ref


def check_requests(results, x, win, what, requests, unchanged):
    """Sends each request to the window, then to a plain window, and checks the window is as
    unchanged() says. A window that did change is given its size and place back before the
    next request, so that each request is judged on its own."""
    place = x.frame_rect(win)
    size = x.client_rect(win)[2:]
    for name, apply, states in requests:
        if x.frame_rect(win) != place:
            x.request_moveresize(win, *size)
            x.request_move(win, place.x, place.y)
            try:
                wait_for(lambda: x.frame_rect(win) == place, 5, "")
            except Timeout:
                print(f"# could not give the window its place back: {x.frame_rect(win)}")
        ref = control_window(x)
        try:
            before = x.client_rect(ref.win)
            apply(x, win)
            apply(x, ref.win)
            try:
                wait_for(lambda: x.client_rect(ref.win)[2:] != before[2:], 5, "")
            except Timeout:
                results.skip(f"{what} after {name}",
                             "this window manager resizes not even a plain window on it")
                continue
            # The game may take its size back from a window manager that changed it.
            first = unchanged()
            try:
                wait_for(lambda: unchanged() is None, 5, "")
            except Timeout:
                pass
            problem = unchanged()
            results.check(f"{what} after {name}", problem is None, problem)
            if problem is None and first is not None:
                print(f"# {first} at first: the game took its size back", flush=True)
        finally:
            ref.destroy()
            if states:
                x.request_state(win, *states, add=False)
            x.move_pointer(*PARK)


# The runs.

class Suite:
    def __init__(self, args):
        self.args = args
        self.wm = args.wm
        self.x = xdriver.XServer()
        self.results = Results()
        self.output = args.output
        self.icon = program_icon(os.path.join(args.source, "ui", "sdvigusha.xpm"))
        font = subprocess.run(["fc-match", "-f", "%{file}", "sans-serif"], check=True,
                              capture_output=True, text=True).stdout
        self.reader = board.BoardReader(font)
        self.title = None
        self.managed = args.wm != "none"

    def shot(self, name, rect=None):
        picture = self.x.grab(rect) if rect else self.x.grab_screen()
        picture.save(os.path.join(self.output, f"{name}.png"))

    def start(self):
        self.x.move_pointer(*PARK)
        return Game(self.x, self.args.game, self.reader)

    def end(self, game, how):
        code = game.wait_exit()
        self.results.check(f"{how} ends the program with status 0", code == 0,
                           "it still runs" if code is None else f"status {code}")
        output = game.finish()
        self.results.check(f"the game printed nothing ({how})", output == "", output.strip())

    def wait_manager(self):
        if self.managed:
            wait_for(self.x.window_manager, 20, f"{self.wm} to start")
            print(f"# window manager: {self.x.window_manager()}", flush=True)
        else:
            print("# no window manager", flush=True)

    # Run 1: the window, the keys, the win and its box.

    def play(self):
        r = self.results
        if self.managed:
            r.run("the window manager's title text learnt", self.learn_title)
        game = self.start()
        r.run("the window", lambda: self.window_checks(game))
        r.run("playing to the win", lambda: self.win_and_box(game))
        how = "the window manager's close"
        if game.process.poll() is None:
            if game.boxes():
                how += " with the box open"
            self.x.request_close(game.main)
        self.end(game, how)

    def learn_title(self):
        self.title = TitleTemplate(self.x, self.output)
        print(f"# the title text is {self.title.width} pixels wide in this window manager's "
              f"title bar, which is {self.title.bar} high", flush=True)

    def window_checks(self, game):
        r, x = self.results, self.x
        frame = wait_framed(x, game.main)
        client = game.client()
        self.shot("1-start")
        r.check(f"the window placed at {PLACE[0]},{PLACE[1]}", (frame.x, frame.y) == PLACE,
                f"frame {frame}, window {client}")
        r.check("the window 235x235", client[2:] == SIZE, f"{client}")
        name = x.text(game.main, "_NET_WM_NAME")
        r.check("the window's title", name == TITLE, repr(name))
        problem = icon_problem(x, game.main, self.icon)
        r.check("the window's icon is the program's", problem is None, problem)
        problems = hints_problems(x, game.main, SIZE)
        r.check("the window's hints say not resizable, not maximisable", not problems,
                "; ".join(problems))
        if self.managed and x.supported("_NET_WM_ALLOWED_ACTIONS"):
            problems = allowed_actions_problems(
                x, game.main, ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE"))
            r.check("the window manager offers no resize or maximise for the window",
                    not problems, ", ".join(problems))

    def win_and_box(self, game):
        r, x = self.results, self.x
        position = game.settled()
        print(f"# shuffled: {position}", flush=True)
        # An arrow right after the start, with no click: the window has the keyboard.
        key = next(k for k in ("Left", "Up", "Right", "Down") if board.after_key(position, k))
        try:
            position = game.press(key, position)
            r.check("an arrow moves a tile right after the start, without a click", True)
        except Timeout:
            r.check("an arrow moves a tile right after the start, without a click", False,
                    f"{key} moved nothing; the keyboard is on {x.input_focus():#x}, the "
                    f"window is {game.main.id:#x}")
            # A click on the margin gives the window the keyboard, for the checks to come;
            # the pointer stays there for the focus that follows it where there is no
            # window manager.
            client = game.client()
            x.click(client.x + 120, client.y + 4)
            position = game.press(key, position)
        keys = board.solve(position)
        print(f"# solving in {len(keys)} moves", flush=True)
        for key in keys:
            position = game.press(key, position)
        box = wait_for(lambda: game.boxes(), 10, "the box after the win")[0]
        r.check("the winning move opens a box", True)
        self.box_checks(game, box)

        x.key("Return")
        wait_for(lambda: not game.boxes(), 5, "Return to close the box")
        r.check("Return closes the box", True)
        r.check("the board stays solved under the box", game.read() == board.SOLVED,
                f"{game.read()}")
        # The board has the keyboard back: Down slides tile 12 down, Up brings it back and
        # wins again.
        position = game.press("Down", board.SOLVED)
        r.check("after the box closes, an arrow moves a tile", True)
        game.press("Up", position)
        box = wait_for(lambda: game.boxes(), 10, "the box after the second win")[0]
        wait_framed(x, box)
        self.box_requests(game, box)

        # Modal: a click on tile 15, beside the blank, moves nothing. The box is then closed
        # through the window manager, which takes the click first.
        client = game.client()
        ox, oy = board.cell_origin(14)
        x.click(client.x + ox + board.TILE // 2, client.y + oy + board.TILE // 2)
        x.move_pointer(*PARK)
        self.shot("4-box-after-a-click-on-the-board")
        x.request_close(box)
        wait_for(lambda: not game.boxes(), 5, "the window manager's close to close the box")
        r.check("a click on the board while the box is open moves nothing",
                game.read() == board.SOLVED, f"{game.read()}")

        # The box once more, for the close with the box open.
        if self.wm == "icewm":
            # A box framed unlike the main window: icewm takes a window's frame away on
            # request. The box then learns its frame only once it is mapped.
            subprocess.run(["icesh", "-w", hex(game.main.id), "borderless"], check=True)
            wait_for(lambda: x.frame_extents(game.main) == (0, 0, 0, 0), 5,
                     "the window without its frame")
        position = game.press("Down", board.SOLVED)
        game.press("Up", position)
        box = wait_for(lambda: game.boxes(), 10, "the box after the third win")[0]
        frame = wait_framed(x, box)
        if self.wm == "icewm":
            self.shot("7-box-over-a-frameless-window")
            r.check("the box centred when its frame is not the main window's",
                    *self.centred(box, frame))

    def box_checks(self, game, box):
        r, x = self.results, self.x
        frame = wait_framed(x, box)
        self.shot("2-box")
        r.check("the box centred on the screen, frame included", *self.centred(box, frame))
        name = x.text(box, "_NET_WM_NAME")
        r.check("the box's title", name == TITLE, repr(name))
        if self.title is not None:
            top = x.frame_extents(box)[2]
            strip = x.grab(Rect(frame.x, frame.y, frame.width, top))
            strip.save(os.path.join(self.output, "3-box-title.png"))
            miss = self.title.find(strip)
            r.check("the box shows its whole title", miss <= 16,
                    f"the box is {frame.width} wide with its frame, the title text "
                    f"{self.title.width}; the nearest place in its title bar is {miss:.0f} "
                    "per pixel from the whole title")
        else:
            Results.skip("the box shows its whole title", "no title bar without a window "
                         "manager" if not self.managed else "the title was not learnt")
        problem = icon_problem(x, box, self.icon)
        r.check("the box's icon is the program's", problem is None, problem)
        problems = hints_problems(x, box, x.client_rect(box)[2:])
        r.check("the box's hints say not resizable, not maximisable", not problems,
                "; ".join(problems))
        if self.managed and x.supported("_NET_WM_ALLOWED_ACTIONS"):
            problems = allowed_actions_problems(x, box, ("_NET_WM_ACTION_CLOSE",))
            r.check("the window manager offers no resize or maximise for the box",
                    not problems, ", ".join(problems))
        try:
            wait_for(lambda: x.input_focus() == box.id and
                     (not self.managed or x.active_window() == box.id), 5, "")
            focused = True
        except Timeout:
            focused = False
        r.check("the box has the focus", focused,
                f"focus on {x.input_focus():#x}, active {x.active_window():#x}, "
                f"box {box.id:#x}, window {game.main.id:#x}")

    def centred(self, box, frame):
        """Whether the box ends centred; the box may first stand where the window manager put
        it, until it is active and puts itself right."""
        if not self.centring(frame)[0]:
            try:
                wait_for(lambda: self.centring(self.x.frame_rect(box))[0], 5, "")
                print(f"# the box stood at {frame} at first, then moved to the centre",
                      flush=True)
            except Timeout:
                pass
        return self.centring(self.x.frame_rect(box))

    def centring(self, frame):
        """Whether the frame is centred in the work area, to a pixel or two, and how far off."""
        area = self.x.work_area()
        dx = (2 * frame.x + frame.width) - (2 * area.x + area.width)
        dy = (2 * frame.y + frame.height) - (2 * area.y + area.height)
        return (abs(dx) <= 4 and abs(dy) <= 4,
                f"frame {frame} in the work area {area}: off by {dx / 2:+.1f},{dy / 2:+.1f}")

    def box_requests(self, game, box):
        if not self.managed:
            return
        size = self.x.client_rect(box)[2:]

        def unchanged():
            now = self.x.client_rect(box)[2:]
            return None if now == size else f"the box is {now[0]}x{now[1]}, was {size}"

        check_requests(self.results, self.x, box, "the box keeps its size",
                       REQUESTS[:3], unchanged)

    # Run 2: the window manager's resizes, minimise and restore, then a close right after a
    # double-click.

    def requests(self):
        r = self.results
        game = self.start()
        r.run("the window manager's requests", lambda: self.resize_checks(game))
        r.run("minimise and restore", lambda: self.minimise_checks(game))
        if game.process.poll() is None:
            r.run("the close after a double-click", lambda: self.close_after_dblclick(game))
        self.end(game, "the window manager's close right after a double-click")

    def resize_checks(self, game):
        if not self.managed:
            Results.skip("the window manager's resizes", "no window manager")
            return
        wait_framed(self.x, game.main)
        game.settled()

        def unchanged():
            client = game.client()
            return None if client[2:] == SIZE else f"the window is {client}"

        requests = list(REQUESTS)
        if self.wm in TILE:
            requests.append(TILE[self.wm] + ((),))
        else:
            Results.skip("the board after tiling", f"{self.wm} has no tiling")
        check_requests(self.results, self.x, game.main, "the board stays 235x235", requests,
                       unchanged)
        self.shot("5-after-the-requests")
        # Back where it was, wholly on the screen.
        self.x.request_move(game.main, *PLACE)
        wait_for(lambda: self.x.frame_rect(game.main)[:2] == PLACE, 5, "the window back in place")

    def minimise_checks(self, game):
        r, x = self.results, self.x
        if not self.managed:
            Results.skip("minimise and restore", "no window manager")
            return
        x.request_activate(game.main)
        before = game.settled()
        x.request_iconify(game.main)
        wait_for(lambda: x.wm_state(game.main) == xdriver.ICONIC_STATE and
                 not x.viewable(game.main), 5, "the window minimised")
        x.request_activate(game.main)
        wait_for(lambda: x.viewable(game.main) and x.wm_state(game.main) == 1, 5,
                 "the window restored")
        wait_framed(x, game.main)
        after = game.settled()
        self.shot("6-restored")
        r.check("minimise and restore leave the board as it was", after == before,
                f"{before} became {after}")
        r.check("the board 235x235 after the restore", game.client()[2:] == SIZE,
                f"{game.client()}")

    def close_after_dblclick(self, game):
        client = game.client()
        self.x.click(client.x + 120, client.y + 4, count=2)  # on the top margin
        self.x.request_close(game.main)

    # Run 3: the window manager's close key.

    def close_key(self):
        if not self.managed:
            Results.skip("the window manager's close key", "no window manager")
            return
        game = self.start()
        try:
            x = self.x
            wait_framed(x, game.main)
            game.settled()
            x.request_activate(game.main)
            wait_for(lambda: x.active_window() == game.main.id, 5, "the window active")
            x.key("F4", "Alt_L")
        except Exception as error:  # noqa: BLE001
            self.results.check("the close by Alt+F4", False, f"{error}")
        self.end(game, "Alt+F4")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wm", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()
    suite = Suite(args)
    try:
        suite.wait_manager()
        suite.play()
        suite.requests()
        suite.close_key()
    except Exception as error:  # noqa: BLE001
        suite.results.check("the suite ran to its end", False, f"{error}")
        traceback.print_exc(file=sys.stdout)
    print(f"# screenshots in {args.output}")
    print(f"{suite.results.passed} passed, {suite.results.failed} failed")
    return 0 if suite.results.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
