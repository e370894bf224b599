#pragma once

// The board as the X server shows it. Wine draws a window's children into the window's own
// X window, so the board is read from the window's pixels: each 50x50 cell is the blank
// (nothing but the form's face) or a tile, told by its number's shape, matched against
// pictures of the fifteen tiles taken from the Win32 floor (same prefix, fonts and scale).
// Standard C++ and Xlib only, for the Wine tests and the benchmark alike.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace wine {

using WindowId = unsigned long;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The place of a pixel (x, y) in a picture `width` pixels wide, row by row.
[[nodiscard]] inline std::size_t at(int x, int y, int width) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row

    [[nodiscard]] std::uint32_t at(int x, int y) const { return pixels[wine::at(x, y, width)]; }
    [[nodiscard]] bool empty() const { return pixels.empty(); }
    bool operator==(const Image&) const = default;
};

// The board's geometry in a window's pixels, at the window's dpi. Wine draws the caption and
// the frame of its windows itself, inside the X window: the client area is centred across
// it and stands on its bottom border.
class Geometry {
public:
    Geometry() = default;
    Geometry(int frameWidth, int frameHeight, int dpi);

    // Logical pixels (those of 96 dpi) in device pixels, rounded as Windows rounds them.
    [[nodiscard]] int scale(int logical) const;
    // The client area in the window.
    [[nodiscard]] Rect client() const { return client_; }
    // A cell 1..16 of the board, in the client area's pixels.
    [[nodiscard]] Rect cell(int cell) const;
    // The part of a cell that holds its tile's number, clear of the focus rectangle.
    [[nodiscard]] Rect number(int cell) const;

private:
    Rect client_;
    int dpi_ = 96;
};

// One connection to the X server for looking at windows. X errors (a window that has gone,
// one not yet mapped) are ignored: the calls return nothing instead.
class Screen {
public:
    Screen();  // opens its own connection to $DISPLAY
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    Screen(Screen&&) = delete;
    Screen& operator=(Screen&&) = delete;

    [[nodiscard]] bool connected() const { return display_ != nullptr; }
    [[nodiscard]] ::_XDisplay* display() const { return display_; }

    // The mapped top-level windows whose _NET_WM_NAME is exactly the title, bottom first.
    [[nodiscard]] std::vector<WindowId> windows(const std::string& title) const;
    // The window's place on the screen and its size; empty when it is gone.
    [[nodiscard]] std::optional<Rect> frame(WindowId window) const;
    // A part of the window, or an empty image when it cannot be read.
    [[nodiscard]] Image grab(WindowId window, Rect part) const;
    // The whole screen's size.
    [[nodiscard]] Rect size() const;
    // A part of the whole screen, as it shows.
    [[nodiscard]] Image grabScreen(Rect part) const;

private:
    ::_XDisplay* display_ = nullptr;
};

// Pixels that differ from the face (everything a tile draws), in a part of the client area.
struct Footprint {
    int count = 0;
    double meanX = 0;
    double meanY = 0;
};
[[nodiscard]] Footprint footprint(const Image& client, Rect area, std::uint32_t face);

// Pictures of the fifteen tiles, and the reading of a board by them.
class Tiles {
public:
    // From a picture of the floor's client area, which shows tiles 1..15 in cells 1..15.
    static std::optional<Tiles> fromFloor(const Image& client, const Geometry& geometry);

    // What a cell of the client area shows: '1'..'9', 'A'..'F' for tiles 1..15, '.' for the
    // blank, '?' when it shows neither (a tile half way, or not yet drawn).
    [[nodiscard]] char read(const Image& client, int cell) const;
    // The whole board in the notation of testkit/positions.h, '?' where unread.
    [[nodiscard]] std::string read(const Image& client) const;

    // The form's face, the colour of the blank.
    [[nodiscard]] std::uint32_t face() const { return face_; }
    // How many pixels of a tile differ from the face: a tile's outline, much the same for all.
    [[nodiscard]] int silhouette() const { return silhouette_; }
    // Whether what a cell shows is one whole tile's footprint, give or take the faintest
    // pixels of its number and its corners.
    [[nodiscard]] bool inPlace(const Footprint& seen) const;

private:
    using Mask = std::vector<bool>;

    Tiles() = default;
    [[nodiscard]] Mask ink(const Image& client, Rect area) const;
    [[nodiscard]] char match(const Mask& mask, Rect area, int shift) const;

    Geometry geometry_;
    std::uint32_t face_ = 0;
    int silhouette_ = 0;
    std::array<Mask, 15> references_;
};

// Writes a picture as a binary PPM file, for people to look at.
bool save(const Image& image, const std::string& path);

// Whether a reading is a whole board: fifteen distinct tiles and one blank, none unread.
[[nodiscard]] bool complete(const std::string& position);

}  // namespace wine
