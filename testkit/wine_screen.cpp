/*
 * Reads a sliding-tile board from the pixels of an X window. Screen finds windows and copies their
 * pixels into an Image, and Geometry says where the client area, its cells and their numbers lie
 * at a given dpi. Tiles first learns the face colour, the footprint of a tile and fifteen number
 * masks from a solved picture. It then reads other pictures of the same size by comparing each
 * cell with what it learned, answering '?' rather than guessing. The complete function tells
 * whether such a reading is a full board.
 */
#include "testkit/wine_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <unordered_map>

namespace wine {

namespace {

// The sizes add up: two margins of 10, four tiles of 50 and three gaps of 5 (pitch less tile) make
// 235.
constexpr int kSide = 235;
constexpr int kMargin = 10;
constexpr int kPitch = 55;
constexpr int kTile = 50;
// The number's part of a cell: inside the focus rectangle, which a themed button draws
// three pixels in.
constexpr int kNumberInset = 7;
constexpr int kDefaultDpi = 96;

// Windows' MulDiv for the positive values here: rounded to the nearest.
int mulDiv(int value, int numerator, int denominator) {
    // Half the denominator is added before the truncating division: 55 at 120 dpi is (6600 + 48) /
    // 96 = 69, where the exact value is 68.75.
    return (value * numerator + denominator / 2) / denominator;
}

int channel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFFU);
}

int luminance(std::uint32_t pixel) {
    // The weights sum to 1000, so the result stays within 0..255 and integers are enough.
    return (channel(pixel, 16) * 299 + channel(pixel, 8) * 587 + channel(pixel, 0) * 114) / 1000;
}

bool differs(std::uint32_t pixel, std::uint32_t face) {
    // The tolerance holds for each channel alone: a difference of 8 still counts as face, 9 in
    // just one channel does not.
    constexpr int kTolerance = 8;
    return std::abs(channel(pixel, 16) - channel(face, 16)) > kTolerance ||
           std::abs(channel(pixel, 8) - channel(face, 8)) > kTolerance ||
           std::abs(channel(pixel, 0) - channel(face, 0)) > kTolerance;
}

int ignoreErrors(Display* /*display*/, XErrorEvent* /*error*/) {
    return 0;
}

}  // namespace

// The side borders share what the client leaves of the width, and the bottom border is taken to be
// as thick; the rest of the height is the caption. A 241 by 264 frame at 96 dpi gives a border of
// 3 and a client area at (3, 26).
Geometry::Geometry(int frameWidth, int frameHeight, int dpi) : dpi_(dpi) {
    const int side = scale(kSide);
    const int border = (frameWidth - side) / 2;
    client_ = {border, frameHeight - side - border, side, side};
}

int Geometry::scale(int logical) const {
    return mulDiv(logical, dpi_, kDefaultDpi);
}

Rect Geometry::cell(int cell) const {
    const int column = (cell - 1) % 4;
    const int row = (cell - 1) / 4;
    // The whole offset is scaled at once, so rounding does not add up from column to column. At
    // 120 dpi the fourth column starts at scale(175) = 219, whereas scale(10) + 3 * scale(55)
    // would be 220.
    return {scale(kMargin + kPitch * column), scale(kMargin + kPitch * row), scale(kTile),
            scale(kTile)};
}

Rect Geometry::number(int cell) const {
    const Rect whole = this->cell(cell);
    const int inset = scale(kNumberInset);
    return {whole.x + inset, whole.y + inset, whole.width - 2 * inset, whole.height - 2 * inset};
}

// Xlib keeps one error handler for the whole process, so this one also covers other connections
// and stays set after the Screen is destroyed.
Screen::Screen() : display_(XOpenDisplay(nullptr)) {
    // A window may go at any moment; Xlib's own handler would end the program.
    XSetErrorHandler(&ignoreErrors);
}

Screen::~Screen() {
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

// Looks only at the root's direct children, in the order XQueryTree lists them, which is the
// stacking order from the bottom up. Titles are compared as UTF-8 bytes.
std::vector<WindowId> Screen::windows(const std::string& title) const {
    std::vector<WindowId> found;
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (const Window child : std::span(children, count)) {
        XWindowAttributes attributes{};
        // A window may vanish between the query above and this call; it is then passed over like
        // an unmapped one.
        if (XGetWindowAttributes(display_, child, &attributes) == 0 ||
            attributes.map_state != IsViewable) {
            continue;
        }
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* value = nullptr;
        // The length is counted in units of 32 bits, so 1024 reads up to 4096 bytes of title.
        if (XGetWindowProperty(display_, child, name, 0, 1024, False, utf8, &type, &format, &items,
                               &after, &value) == Success &&
            value != nullptr) {
            if (std::string(reinterpret_cast<const char*>(value), items) == title) {
                found.push_back(child);
            }
            XFree(value);
        }
    }
    XFree(children);
    return found;
}

std::optional<Rect> Screen::frame(WindowId window) const {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, so the window's own origin is
    // translated to root coordinates instead.
    XTranslateCoordinates(display_, window, attributes.root, 0, 0, &x, &y, &child);
    return Rect{x, y, attributes.width, attributes.height};
}

Image Screen::grab(WindowId window, Rect part) const {
    Image image;
    // The server refuses a rectangle that reaches outside the window, or a window that is not
    // viewable. With errors ignored, this shows as a null image.
    XImage* got = XGetImage(display_, window, part.x, part.y, static_cast<unsigned>(part.width),
                            static_cast<unsigned>(part.height), AllPlanes, ZPixmap);
    if (got == nullptr) {
        return image;
    }
    image.width = part.width;
    image.height = part.height;
    image.pixels.resize(at(0, part.height, part.width));
    // The usual layout of a 24-bit screen, read in place; any other through Xlib.
    const bool direct = got->bits_per_pixel == 32 && got->byte_order == LSBFirst &&
                        got->red_mask == 0xFF0000 && got->blue_mask == 0xFF;
    // Rows are stepped by bytes_per_line, not by width times four, because a row may end in
    // padding.
    const std::span<const char> data(got->data, at(0, part.height, got->bytes_per_line));
    for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x) {
            std::uint32_t pixel = 0;
            if (direct) {
                const std::size_t offset =
                    at(0, y, got->bytes_per_line) + static_cast<std::size_t>(x) * sizeof pixel;
                std::memcpy(&pixel, &data[offset], sizeof pixel);
            } else {
                pixel = static_cast<std::uint32_t>(XGetPixel(got, x, y));
            }
            // The top byte of a 32-bit pixel carries no colour at depth 24. It is cleared so that
            // equal colours compare equal.
            image.pixels[at(x, y, part.width)] = pixel & 0xFFFFFFU;
        }
    }
    // Frees the pixel data along with the structure, so the span over it must not be used after
    // this.
    XDestroyImage(got);
    return image;
}

Rect Screen::size() const {
    const int screen = DefaultScreen(display_);
    return {0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
}

Image Screen::grabScreen(Rect part) const {
    return grab(DefaultRootWindow(display_), part);
}

bool save(const Image& image, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    for (const std::uint32_t pixel : image.pixels) {
        const char rgb[] = {static_cast<char>(channel(pixel, 16)),
                            static_cast<char>(channel(pixel, 8)),
                            static_cast<char>(channel(pixel, 0))};
        out.write(rgb, sizeof rgb);
    }
    // A file that did not open leaves the stream failed, and the writes above then do nothing, so
    // this one test covers opening as well.
    return static_cast<bool>(out);
}

// The area must lie inside the picture, as Image::at does not check its arguments. With no
// differing pixel the means stay 0, so look at the count before using them.
Footprint footprint(const Image& client, Rect area, std::uint32_t face) {
    Footprint result;
    double sumX = 0;
    double sumY = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (differs(client.at(x, y), face)) {
                ++result.count;
                sumX += x;
                sumY += y;
            }
        }
    }
    if (result.count > 0) {
        result.meanX = sumX / result.count;
        result.meanY = sumY / result.count;
    }
    return result;
}

// Learns from a solved board and gives nothing if the picture does not look like one. The order
// matters: the geometry and face must be set before any footprint is taken, and cell 1 supplies
// the silhouette that the other tiles are measured against.
std::optional<Tiles> Tiles::fromFloor(const Image& client, const Geometry& geometry) {
    if (client.width != geometry.client().width || client.height != geometry.client().height) {
        return std::nullopt;
    }
    Tiles tiles;
    tiles.geometry_ = geometry;
    // The margin's top-left corner: nothing but the face.
    tiles.face_ = client.at(geometry.scale(3), geometry.scale(3));
    tiles.silhouette_ = footprint(client, geometry.cell(1), tiles.face_).count;
    for (int tile = 1; tile <= 15; ++tile) {
        // Every tile has the same outline, and a number.
        const Footprint seen = footprint(client, geometry.cell(tile), tiles.face_);
        Mask mask = tiles.ink(client, geometry.number(tile));
        // A mask without ink means the number is not drawn yet. Kept as a reference, it would
        // describe an empty button.
        if (!tiles.inPlace(seen) || std::count(mask.begin(), mask.end(), true) == 0) {
            return std::nullopt;
        }
        tiles.references_[static_cast<std::size_t>(tile - 1)] = std::move(mask);
    }
    // The empty sixteenth cell is the face alone.
    if (footprint(client, geometry.cell(16), tiles.face_).count != 0) {
        return std::nullopt;
    }
    return tiles;
}

// At 96 dpi the slack is 25 pixels, while one full row of a tile is 50.
bool Tiles::inPlace(const Footprint& seen) const {
    // A tile stands exactly in its cell, or it is no tile of this cell. Its blended corners
    // and the number's faintest pixels come out a few more or less from tile to tile and in
    // another state (focused, pressed); a tile one pixel off its cell leaves a whole row.
    return std::abs(seen.count - silhouette_) <= geometry_.scale(kTile) / 2;
}

Tiles::Mask Tiles::ink(const Image& client, Rect area) const {
    // The number stands out from the button's face, whatever colour the face has now (it
    // changes while the button is pressed): the face is the commonest colour.
    std::unordered_map<std::uint32_t, int> counts;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            ++counts[client.at(x, y)];
        }
    }
    const auto commonest =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const int face = commonest == counts.end() ? 0 : luminance(commonest->first);
    // Only strong strokes count as ink: on a face of luminance 240, black differs by 240 and is
    // kept, while a blended grey of 160 differs by 80 and is dropped.
    constexpr int kContrast = 96;
    Mask mask(at(0, area.height, area.width));
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            mask[at(x, y, area.width)] =
                std::abs(luminance(client.at(area.x + x, area.y + y)) - face) > kContrast;
        }
    }
    return mask;
}

// Goes from the cheap tests to the costly one: picture size, blank, whole tile, then the number. A
// failed grab yields a picture of width 0, which the size test turns into '?'.
char Tiles::read(const Image& client, int cell) const {
    if (client.width != geometry_.client().width || client.height != geometry_.client().height) {
        return '?';
    }
    const Footprint seen = footprint(client, geometry_.cell(cell), face_);
    if (seen.count == 0) {
        return '.';
    }
    if (!inPlace(seen)) {
        return '?';
    }
    const Rect area = geometry_.number(cell);
    const Mask mask = ink(client, area);
    // The number as the floor drew it; else shifted by a pixel either way, as a pressed
    // button may draw it.
    char found = match(mask, area, 0);
    if (found == '?') {
        // With a shift of 1 each reference takes the best of nine offsets, so the wrong tiles come
        // closer too, and the gap demanded in match is harder to reach.
        found = match(mask, area, 1);
    }
    return found;
}

// Counts the pixels in which the mask and each reference disagree, keeping the lowest count and
// the runner-up. Both must suit: the winner has to be near, and the second has to be well behind.
char Tiles::match(const Mask& mask, Rect area, int shift) const {
    int best = -1;
    int bestDistance = area.width * area.height;
    int secondDistance = bestDistance;
    for (int tile = 1; tile <= 15; ++tile) {
        const Mask& reference = references_[static_cast<std::size_t>(tile - 1)];
        int distance = area.width * area.height;
        for (int dy = -shift; dy <= shift; ++dy) {
            for (int dx = -shift; dx <= shift; ++dx) {
                int mismatches = 0;
                for (int y = 0; y < area.height; ++y) {
                    for (int x = 0; x < area.width; ++x) {
                        const int rx = x - dx;
                        const int ry = y - dy;
                        // A pixel that the shift brings in from outside the reference is taken as
                        // having no ink.
                        const bool expected = rx >= 0 && ry >= 0 && rx < area.width &&
                                              ry < area.height && reference[at(rx, ry, area.width)];
                        mismatches += mask[at(x, y, area.width)] != expected ? 1 : 0;
                    }
                }
                distance = std::min(distance, mismatches);
            }
        }
        // On a tie the earlier tile stays best and the later one becomes the runner-up, so the gap
        // test below rejects the pair.
        if (distance < bestDistance) {
            secondDistance = bestDistance;
            bestDistance = distance;
            best = tile;
        } else if (distance < secondDistance) {
            secondDistance = distance;
        }
    }
    if (best < 0) {
        return '?';
    }
    // Close to one tile's number, and clearly closer than to any other's.
    const Mask& nearest = references_[static_cast<std::size_t>(best - 1)];
    const auto inked = static_cast<int>(std::count(nearest.begin(), nearest.end(), true));
    // With 160 inked pixels the best may miss by at most 20, and the runner-up must then miss by
    // at least 44. Even a perfect match needs a runner-up 4 pixels away.
    if (bestDistance * 8 > inked || secondDistance < 2 * bestDistance + 4) {
        return '?';
    }
    return "123456789ABCDEF"[best - 1];
}

// Cells are read independently, so the result may hold '?' or the same tile twice, as in the
// middle of a slide.
std::string Tiles::read(const Image& client) const {
    std::string position(16, '?');
    for (int cell = 1; cell <= 16; ++cell) {
        position[static_cast<std::size_t>(cell - 1)] = read(client, cell);
    }
    return position;
}

bool complete(const std::string& position) {
    if (position.size() != 16) {
        return false;
    }
    std::string sorted = position;
    std::sort(sorted.begin(), sorted.end());
    // In ASCII the dot sorts before the digits and the digits before the capitals, so a full board
    // has just this one sorted form. A tile seen twice pushes another out and fails the
    // comparison.
    return sorted == ".123456789ABCDEF";
}

}  // namespace wine
