"""A careless or hostile reader: the game's accessible objects called straight over D-Bus, past
any library that would check what it passes, with rows, columns and indices no proper reader
asks for. And the board read the same way, with nothing cached."""

import xml.etree.ElementTree as ElementTree

from gi.repository import Gio, GLib

INT_MIN = -2**31
INT_MAX = 2**31 - 1
# Just outside the board's rows and columns, and its cells' indices; far outside both.
HOSTILE_INTS = (-1, 4, 16, INT_MIN, INT_MAX)
# Kinds of coordinates past AT-SPI's three.
HOSTILE_UINTS = (3, 2**32 - 1)

ROOT = "/org/a11y/atspi/accessible/root"
NULL = "/org/a11y/atspi/null"
ACCESSIBLE = "org.a11y.atspi.Accessible"


def hostile_arguments(signature):
    """Each integer argument in turn hostile, the others 0; then every one of them hostile."""
    made = []
    for position, kind in enumerate(signature):
        for value in HOSTILE_INTS if kind == "i" else HOSTILE_UINTS:
            made.append(tuple(value if i == position else 0 for i in range(len(signature))))
    for value in HOSTILE_INTS:
        made.append(tuple(value if kind == "i" else HOSTILE_UINTS[0] for kind in signature))
    return list(dict.fromkeys(made))


class Bus:
    """The accessibility bus, as a reader of its own connects to it."""

    def __init__(self):
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = self._call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                             "GetAddress")[0]
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    @staticmethod
    def _call(connection, name, path, interface, method, signature="", arguments=()):
        parameters = GLib.Variant(f"({signature})", arguments) if signature else None
        return connection.call_sync(name, path, interface, method, parameters, None,
                                    Gio.DBusCallFlags.NONE, 10000, None).unpack()

    def call(self, name, path, interface, method, signature="", arguments=()):
        return self._call(self.connection, name, path, interface, method, signature, arguments)

    def property(self, name, path, interface, prop):
        return self.call(name, path, "org.freedesktop.DBus.Properties", "Get", "ss",
                         (interface, prop))[0]

    def name_of(self, pid):
        """The bus name of the process's application, or None while it has none."""
        for name, _ in self.call("org.a11y.atspi.Registry", ROOT, ACCESSIBLE, "GetChildren")[0]:
            try:
                owner = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s",
                                  (name,))[0]
            except GLib.Error:
                continue
            if owner == pid:
                return name
        return None

    def answers(self, name):
        try:
            self.call(name, ROOT, ACCESSIBLE, "GetRole")
            return True
        except GLib.Error:
            return False

    def objects(self, name):
        """Every object of the application's tree, from its root."""
        found = [ROOT]
        for path in found:
            for _, child in self.call(name, path, ACCESSIBLE, "GetChildren")[0]:
                if child != NULL and child not in found:
                    found.append(child)
        return found

    def methods(self, name, path):
        """Each AT-SPI method of the object, with the signature of what it takes."""
        xml = self.call(name, path, "org.freedesktop.DBus.Introspectable", "Introspect")[0]
        for interface in ElementTree.fromstring(xml).findall("interface"):
            if not interface.get("name").startswith("org.a11y.atspi."):
                continue
            for method in interface.findall("method"):
                signature = "".join(arg.get("type") for arg in method.findall("arg")
                                    if arg.get("direction", "in") == "in")
                yield interface.get("name"), method.get("name"), signature

    def board(self, name, table):
        """The position the table holds, row by row, 0 for the blank, read afresh."""
        position = []
        for row in range(4):
            for column in range(4):
                cell = self.call(name, table, "org.a11y.atspi.Table", "GetAccessibleAt", "ii",
                                 (row, column))[0][1]
                if self.property(name, cell, ACCESSIBLE, "ChildCount") == 0:
                    position.append(0)
                    continue
                button = self.call(name, cell, ACCESSIBLE, "GetChildAtIndex", "i", (0,))[0][1]
                position.append(int(self.property(name, button, ACCESSIBLE, "Name")))
        return tuple(position)


def call_hostile(bus, name, game):
    """Calls every method that takes integers, of every object of the game, with each row of
    hostile integers. Returns the number of calls, the number of methods, and the first call
    after which the game no longer answered, or None."""
    calls = 0
    methods = set()
    for path in bus.objects(name):
        for interface, method, signature in list(bus.methods(name, path)):
            if not signature or any(kind not in "iu" for kind in signature):
                continue
            methods.add((interface, method))
            for arguments in hostile_arguments(signature):
                calls += 1
                try:
                    bus.call(name, path, interface, method, signature, arguments)
                    continue
                except GLib.Error:
                    pass  # a refusal is an answer; a crash leaves no one to answer the next
                if game.poll() is not None or not bus.answers(name):
                    short = interface.rsplit(".", 1)[-1]
                    return calls, len(methods), f"{short}.{method}{arguments} on {path}"
    return calls, len(methods), None
