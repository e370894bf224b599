// The X server's own floor: a raw Xlib window of 235x235 that draws fifteen rectangles on
// each expose, and nothing else.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Opens a window and redraws the tile outlines on exposure until a client message ends the event
// loop.
int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 266, 116, 235,
                                              235, 0, 0, 0xEFEFEF);
    XStoreName(display, window, "Xlib floor");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Makes the window manager send a ClientMessage on close, which ends the loop below.
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, ExposureMask);
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, 0x404040);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        // count is how many expose events still follow, so a burst is drawn once, at its last.
        if (event.type == Expose && event.xexpose.count == 0) {
            for (int n = 0; n < 15; ++n) {
                // Xlib outlines cover one pixel more than the width given, so 49 yields 50x50.
                XDrawRectangle(display, window, gc, 10 + 55 * (n % 4), 10 + 55 * (n / 4), 49, 49);
            }
            XFlush(display);
        } else if (event.type == ClientMessage) {
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
