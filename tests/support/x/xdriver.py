"""What the window-manager and AT-SPI suites need of the X server: windows and their
properties, the window manager's requests as a pager or a user would send them, input through
XTest, and pictures of the screen."""

import struct
import time
import zlib

from Xlib import X, XK, Xatom
from Xlib import display as xdisplay
from Xlib.ext import xtest
from Xlib.protocol import event as xevent

# _MOTIF_WM_HINTS fields.
MWM_HINTS_FUNCTIONS = 1
MWM_HINTS_DECORATIONS = 2
MWM_FUNC_ALL = 1
MWM_FUNC_RESIZE = 2
MWM_FUNC_MAXIMIZE = 16
MWM_DECOR_ALL = 1
MWM_DECOR_RESIZEH = 4
MWM_DECOR_MAXIMIZE = 64

NET_WM_STATE_ADD = 1
ICONIC_STATE = 3


class Timeout(Exception):
    pass


def wait_for(condition, timeout=10.0, what="a condition", interval=0.02):
    """Polls until condition() returns something true, and returns it."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Timeout(f"timed out waiting for {what}")
        time.sleep(interval)


class Image:
    """A picture of part of the screen, in the server's 32-bit BGRX layout."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    def rgb(self, x, y):
        i = (y * self.width + x) * 4
        return self.data[i + 2], self.data[i + 1], self.data[i]

    def gray(self, x0, y0, width, height):
        """The grey level of each pixel of a rectangle, row by row."""
        out = []
        d = self.data
        for y in range(y0, y0 + height):
            i = (y * self.width + x0) * 4
            for _ in range(width):
                out.append((d[i] + d[i + 1] + d[i + 2]) // 3)
                i += 4
        return out

    def crop(self, x0, y0, width, height):
        rows = []
        for y in range(y0, y0 + height):
            i = (y * self.width + x0) * 4
            rows.append(self.data[i:i + width * 4])
        return Image(width, height, b"".join(rows))

    def save(self, path):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            row = self.data[y * self.width * 4:(y + 1) * self.width * 4]
            rgb = bytearray(self.width * 3)
            rgb[0::3] = row[2::4]
            rgb[1::3] = row[1::4]
            rgb[2::3] = row[0::4]
            raw += rgb

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))


class Rect(tuple):
    def __new__(cls, x, y, width, height):
        return super().__new__(cls, (x, y, width, height))

    x = property(lambda self: self[0])
    y = property(lambda self: self[1])
    width = property(lambda self: self[2])
    height = property(lambda self: self[3])

    def __repr__(self):
        return f"{self.width}x{self.height}+{self.x}+{self.y}"


class XServer:
    def __init__(self):
        self.display = xdisplay.Display()
        self.screen = self.display.screen()
        self.root = self.screen.root
        self._atoms = {}
        self._atom_names = {}

    # Atoms and properties.

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.display.intern_atom(name)
        return self._atoms[name]

    def atom_name(self, atom):
        if atom not in self._atom_names:
            self._atom_names[atom] = self.display.get_atom_name(atom)
        return self._atom_names[atom]

    def window(self, wid):
        return self.display.create_resource_object("window", wid)

    def prop(self, win, name, kind=X.AnyPropertyType):
        """A property's values, or None where the window or the property is missing."""
        try:
            reply = win.get_full_property(self.atom(name), kind)
        except Exception:  # the window went away
            return None
        if reply is None:
            return None
        return reply.value

    def text(self, win, name):
        value = self.prop(win, name)
        if value is None:
            return None
        if isinstance(value, bytes):
            return value.decode("utf-8", "replace")
        return value

    def atoms(self, win, name):
        value = self.prop(win, name, Xatom.ATOM)
        return [] if value is None else [self.atom_name(a) for a in value]

    def supported(self, name):
        return name in self.atoms(self.root, "_NET_SUPPORTED")

    def window_manager(self):
        """The running window manager's name, or None."""
        check = self.prop(self.root, "_NET_SUPPORTING_WM_CHECK", Xatom.WINDOW)
        if not check:
            return None
        return self.text(self.window(check[0]), "_NET_WM_NAME")

    # Windows.

    def top_levels(self):
        """The managed windows; with no window manager, the root's mapped children."""
        clients = self.prop(self.root, "_NET_CLIENT_LIST", Xatom.WINDOW)
        if clients is not None and self.window_manager() is not None:
            return [self.window(w) for w in clients]
        result = []
        for child in self.root.query_tree().children:
            try:
                if child.get_attributes().map_state == X.IsViewable:
                    result.append(child)
            except Exception:
                pass
        return result

    def windows_of(self, pid):
        out = []
        for win in self.top_levels():
            value = self.prop(win, "_NET_WM_PID", Xatom.CARDINAL)
            if value is not None and value[0] == pid:
                out.append(win)
        return out

    def exists(self, win):
        try:
            win.get_attributes()
            return True
        except Exception:
            return False

    def viewable(self, win):
        try:
            return win.get_attributes().map_state == X.IsViewable
        except Exception:
            return False

    def client_rect(self, win):
        """The window's own area on the screen, without a frame."""
        geometry = win.get_geometry()
        origin = self.root.translate_coords(win, 0, 0)
        return Rect(origin.x, origin.y, geometry.width, geometry.height)

    def frame_extents(self, win):
        value = self.prop(win, "_NET_FRAME_EXTENTS", Xatom.CARDINAL)
        return tuple(value) if value is not None else (0, 0, 0, 0)

    def frame_rect(self, win):
        """The window with its frame, as the window manager reports the frame."""
        client = self.client_rect(win)
        left, right, top, bottom = self.frame_extents(win)
        return Rect(client.x - left, client.y - top, client.width + left + right,
                    client.height + top + bottom)

    def work_area(self):
        value = self.prop(self.root, "_NET_WORKAREA", Xatom.CARDINAL)
        if value is None or self.window_manager() is None:
            return Rect(0, 0, self.screen.width_in_pixels, self.screen.height_in_pixels)
        return Rect(*value[:4])

    def active_window(self):
        value = self.prop(self.root, "_NET_ACTIVE_WINDOW", Xatom.WINDOW)
        return value[0] if value else 0

    def input_focus(self):
        focus = self.display.get_input_focus().focus
        return focus.id if hasattr(focus, "id") else int(focus)  # 1: PointerRoot

    def wm_state(self, win):
        value = self.prop(win, "WM_STATE")
        return value[0] if value else None

    # Requests sent to the window manager, as a pager or a taskbar sends them.

    def client_message(self, win, name, data):
        data = (list(data) + [0] * 5)[:5]
        message = xevent.ClientMessage(window=win, client_type=self.atom(name),
                                       data=(32, data))
        self.root.send_event(message, event_mask=X.SubstructureRedirectMask |
                             X.SubstructureNotifyMask)
        self.display.sync()

    def request_close(self, win):
        """The window manager's close: it turns the request into WM_DELETE_WINDOW. With no
        window manager the suite sends that itself, as one would."""
        if self.window_manager() is None:
            message = xevent.ClientMessage(
                window=win, client_type=self.atom("WM_PROTOCOLS"),
                data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
            win.send_event(message)
            self.display.sync()
            return
        self.client_message(win, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])

    def request_state(self, win, *states, add=True):
        atoms = [self.atom(s) for s in states] + [0]
        self.client_message(win, "_NET_WM_STATE",
                            [NET_WM_STATE_ADD if add else 0, atoms[0], atoms[1], 2])

    def request_moveresize(self, win, width, height):
        # Gravity from the window's own hints; width and height given; from a pager.
        flags = (1 << 10) | (1 << 11) | (2 << 12)
        self.client_message(win, "_NET_MOVERESIZE_WINDOW", [flags, 0, 0, width, height])

    def request_move(self, win, x, y):
        """Moves the window's frame to x, y (NorthWest gravity), as a pager would."""
        flags = 1 | (1 << 8) | (1 << 9) | (2 << 12)
        self.client_message(win, "_NET_MOVERESIZE_WINDOW", [flags, x, y, 0, 0])

    def request_configure(self, win, width, height):
        """A plain resize of someone else's window, as xdotool windowsize does it."""
        win.configure(width=width, height=height)
        self.display.sync()

    def request_iconify(self, win):
        self.client_message(win, "WM_CHANGE_STATE", [ICONIC_STATE])

    def request_activate(self, win):
        self.client_message(win, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])

    # Input through the server.

    def keycode(self, name):
        code = self.display.keysym_to_keycode(XK.string_to_keysym(name))
        if code == 0:
            raise ValueError(f"no key for {name}")
        return code

    def key(self, name, *modifiers):
        for modifier in modifiers:
            xtest.fake_input(self.display, X.KeyPress, self.keycode(modifier))
        code = self.keycode(name)
        xtest.fake_input(self.display, X.KeyPress, code)
        xtest.fake_input(self.display, X.KeyRelease, code)
        for modifier in reversed(modifiers):
            xtest.fake_input(self.display, X.KeyRelease, self.keycode(modifier))
        self.display.sync()

    def move_pointer(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()

    def button(self, press, number=1):
        xtest.fake_input(self.display, X.ButtonPress if press else X.ButtonRelease, number)
        self.display.sync()

    def click(self, x, y, count=1):
        """Clicks, or double-clicks with count=2: sent at once, so that the two fall well
        within any double-click time."""
        self.move_pointer(x, y)
        for _ in range(count):
            xtest.fake_input(self.display, X.ButtonPress, 1)
            xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()

    def drag(self, start, end, steps=10):
        self.move_pointer(*start)
        self.button(True)
        for i in range(1, steps + 1):
            self.move_pointer(start[0] + (end[0] - start[0]) * i // steps,
                              start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(0.02)
        self.button(False)

    # Pictures.

    def grab(self, rect):
        # The server gives no picture of what lies off the screen.
        right = min(rect.x + rect.width, self.screen.width_in_pixels)
        bottom = min(rect.y + rect.height, self.screen.height_in_pixels)
        rect = Rect(max(rect.x, 0), max(rect.y, 0), right - max(rect.x, 0),
                    bottom - max(rect.y, 0))
        image = self.root.get_image(rect.x, rect.y, rect.width, rect.height, X.ZPixmap,
                                    0xFFFFFFFF)
        return Image(rect.width, rect.height, image.data)

    def grab_screen(self):
        return self.grab(Rect(0, 0, self.screen.width_in_pixels, self.screen.height_in_pixels))


class ReferenceWindow:
    """A plain window of the suite's own: to learn how the window manager draws a title, and
    to show that a request it sends does resize a window that allows it."""

    def __init__(self, server, title, width, height, x=40, y=40):
        self.server = server
        s = server.screen
        self.win = s.root.create_window(x, y, width, height, 0, s.root_depth, X.InputOutput,
                                        X.CopyFromParent, background_pixel=s.white_pixel,
                                        event_mask=X.StructureNotifyMask)
        self.set_title(title)
        self.win.set_wm_class("wm-suite", "WmSuite")
        self.win.set_wm_protocols([server.atom("WM_DELETE_WINDOW")])
        self.win.set_wm_normal_hints(flags=0x5, x=x, y=y)  # USPosition | PPosition
        self.win.map()
        server.display.sync()

    def set_title(self, title):
        data = title.encode("utf-8")
        utf8 = self.server.atom("UTF8_STRING")
        self.win.change_property(self.server.atom("_NET_WM_NAME"), utf8, 8, data)
        self.win.change_property(Xatom.WM_NAME, utf8, 8, data)
        self.server.display.sync()

    def destroy(self):
        """Destroys the window and waits until the window manager has let go of it: the next
        window made here gets the same id, and must not be taken for this one."""
        wid = self.win.id
        self.win.destroy()
        self.server.display.sync()
        if self.server.window_manager() is not None:
            wait_for(lambda: wid not in (self.server.prop(self.server.root, "_NET_CLIENT_LIST",
                                                          Xatom.WINDOW) or []),
                     5, "the window manager to let go of a window")
