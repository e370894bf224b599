/*
 * Drives a program from outside over its own X connection. Pointer and key events are injected
 * with XTest, so the server delivers them as it does those of real devices, while a close request
 * is sent straight to the window as a client message. The input methods flush after queuing, which
 * sends the events but does not wait for them; sync does wait. Other methods look up a window by
 * title and read its place and its older name.
 */
#include "testkit/xinput.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <clocale>
#include <span>
#include <string>

namespace support {

namespace {

unsigned keycode(Display* display, const char* name) {
    // A keysym names a symbol, not a modifier state: "A" and "a" normally share one key, so Shift
    // has to be pressed separately.
    return XKeysymToKeycode(display, XStringToKeysym(name));
}

}  // namespace

XInput::XInput() : display_(XOpenDisplay(nullptr)) {}

XInput::~XInput() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

void XInput::flush() {
    XFlush(display_);
}

void XInput::sync() {
    // False keeps the events already queued on this connection; True would discard them.
    XSync(display_, False);
}

void XInput::moveTo(QPoint screen) {
    // The -1 stands for the screen the pointer is on now.
    XTestFakeMotionEvent(display_, -1, screen.x(), screen.y(), CurrentTime);
    flush();
}

void XInput::click(QPoint screen, int button) {
    // A button event carries no position and lands wherever the pointer is, so the move has to
    // come first.
    moveTo(screen);
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), False, CurrentTime);
    flush();
}

void XInput::doubleClick(QPoint screen) {
    click(screen);
    click(screen);
}

void XInput::keyDown(const char* name) {
    XTestFakeKeyEvent(display_, keycode(display_, name), True, CurrentTime);
    flush();
}

void XInput::keyUp(const char* name) {
    XTestFakeKeyEvent(display_, keycode(display_, name), False, CurrentTime);
    flush();
}

// The modifier goes down before the key and up after it, so that both key events carry it and
// nothing is left held.
void XInput::key(const char* name, const char* modifier) {
    if (modifier != nullptr) {
        keyDown(modifier);
    }
    keyDown(name);
    keyUp(name);
    if (modifier != nullptr) {
        keyUp(modifier);
    }
}

void XInput::requestClose(std::uint64_t window) {
    XEvent event{};
    // NOLINTBEGIN(cppcoreguidelines-pro-type-union-access): XEvent is Xlib's union
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // NOLINTEND(cppcoreguidelines-pro-type-union-access)
    XSendEvent(display_, window, False, NoEventMask, &event);
    flush();
}

QRect XInput::geometry(std::uint64_t window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return {};
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame, hence the translation to root coordinates.
    XTranslateCoordinates(display_, window, attributes.root, 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

std::uint64_t XInput::findWindow(const QString& title) {
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::uint64_t found = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    for (const Window child : std::span(children, count)) {
        // Children come bottom first, so of two windows with the same title the lower one is
        // returned.
        if (found != 0) {
            break;
        }
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display_, child, name, 0, 1024, False, utf8, &type, &format, &items,
                               &after, &value) == Success &&
            value != nullptr) {
            if (QString::fromUtf8(reinterpret_cast<const char*>(value),
                                  static_cast<qsizetype>(items)) == title) {
                found = child;
            }
            XFree(value);
        }
    }
    XFree(children);
    return found;
}

QString XInput::legacyName(std::uint64_t window) {
    XTextProperty property{};
    if (XGetWMName(display_, window, &property) == 0 || property.value == nullptr) {
        return {};
    }
    // Xlib decodes compound text by the locale's tables: a UTF-8 one has every character set.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    char** list = nullptr;
    int count = 0;
    QString name;
    // A positive result counts characters that could not be converted, so a partly decoded title
    // is turned down as well.
    if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) == Success && count == 1) {
        name = QString::fromUtf8(list[0]);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    if (list != nullptr) {
        XFreeStringList(list);
    }
    XFree(property.value);
    return name;
}

}  // namespace support
