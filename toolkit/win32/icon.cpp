// The window's icon, drawn from the XPM data the program compiles in.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "toolkit/win32/peers.h"

namespace toolkit {

namespace {

struct Colour {
    std::string_view key;
    std::uint32_t argb = 0;  // 0: transparent
};

// The whole numbers of a line, as an XPM header has them.
std::vector<int> ReadNumbers(std::string_view line) {
    std::vector<int> numbers;
    int value = 0;
    bool inNumber = false;
    for (const char c : line) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            inNumber = true;
        } else if (inNumber) {
            numbers.push_back(value);
            value = 0;
            inNumber = false;
        }
    }
    if (inNumber) {
        numbers.push_back(value);
    }
    return numbers;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The value after " c " in what follows a colour's key: "#RRGGBB" or "None"; a colour by name
// reads as black.
std::uint32_t ReadColour(std::string_view definition) {
    constexpr std::uint32_t kBlack = 0xFF000000U;
    const std::size_t at = definition.find(" c ");
    if (at == std::string_view::npos) {
        return kBlack;
    }
    std::string_view value = definition.substr(at + 3);
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    value = value.substr(0, value.find(' '));
    if (value == "None" || value == "none") {
        return 0;
    }
    if (value.size() != 7 || value.front() != '#') {
        return kBlack;
    }
    std::uint32_t rgb = 0;
    for (const char c : value.substr(1)) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            return kBlack;
        }
        rgb = rgb << 4U | static_cast<std::uint32_t>(digit);
    }
    return kBlack | rgb;
}

// The picture as 32-bit ARGB, width x height; empty where the data cannot be read.
std::vector<std::uint32_t> ReadXpm(const char* const xpm[], int& width, int& height) {
    const std::vector<int> header = ReadNumbers(std::span(xpm, 1).front());
    constexpr int kLargest = 1024;
    if (header.size() < 4 || header[0] <= 0 || header[1] <= 0 || header[0] > kLargest ||
        header[1] > kLargest || header[2] <= 0 || header[3] <= 0) {
        return {};
    }
    width = header[0];
    height = header[1];
    const auto colours = static_cast<std::size_t>(header[2]);
    const auto perPixel = static_cast<std::size_t>(header[3]);
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const std::span<const char* const> lines(xpm, 1 + colours + h);

    std::vector<Colour> palette;
    palette.reserve(colours);
    for (const std::string_view line : lines.subspan(1, colours)) {
        if (line.size() < perPixel) {
            return {};
        }
        // The key may be a space itself; what follows it starts with one.
        palette.push_back({line.substr(0, perPixel), ReadColour(line.substr(perPixel - 1))});
    }
    std::vector<std::uint32_t> pixels;
    pixels.reserve(w * h);
    for (const std::string_view row : lines.subspan(1 + colours, h)) {
        if (row.size() < w * perPixel) {
            return {};
        }
        for (std::size_t x = 0; x < w; ++x) {
            const std::string_view key = row.substr(x * perPixel, perPixel);
            const auto colour = std::find_if(palette.begin(), palette.end(),
                                             [&](const Colour& c) { return c.key == key; });
            pixels.push_back(colour != palette.end() ? colour->argb : 0);
        }
    }
    return pixels;
}

// Scales the picture to size x size, each pixel the one of the picture under its centre: a
// drawing of pixels stays crisp at every size, and comes out as the rendered icon files have it.
std::vector<std::uint32_t> Resample(const std::vector<std::uint32_t>& pixels, int width, int height,
                                    int size) {
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    const auto n = static_cast<std::size_t>(size);
    std::vector<std::uint32_t> out;
    out.reserve(n * n);
    for (std::size_t ty = 0; ty < n; ++ty) {
        const std::size_t y = (2 * ty + 1) * h / (2 * n);
        for (std::size_t tx = 0; tx < n; ++tx) {
            const std::size_t x = (2 * tx + 1) * w / (2 * n);
            out.push_back(pixels[y * w + x]);
        }
    }
    return out;
}

}  // namespace

HICON win32::IconFromXpm(const char* const xpm[], int size) {
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> pixels = ReadXpm(xpm, width, height);
    if (pixels.empty() || size <= 0) {
        return nullptr;
    }
    const std::vector<std::uint32_t> scaled = Resample(pixels, width, height, size);

    // The colours with their opacity, top row first; the system draws icons of 32-bit
    // pictures by their alpha.
    BITMAPV5HEADER format{};
    format.bV5Size = sizeof format;
    format.bV5Width = size;
    format.bV5Height = -size;
    format.bV5Planes = 1;
    format.bV5BitCount = 32;
    format.bV5Compression = BI_BITFIELDS;
    format.bV5RedMask = 0x00FF0000;
    format.bV5GreenMask = 0x0000FF00;
    format.bV5BlueMask = 0x000000FF;
    format.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&format),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (colour == nullptr) {
        return nullptr;
    }
    std::memcpy(bits, scaled.data(), scaled.size() * sizeof(std::uint32_t));

    // The mask, for whatever draws without alpha: a set bit is a transparent pixel. Its rows
    // are padded to 16 bits.
    const auto n = static_cast<std::size_t>(size);
    const std::size_t stride = (n + 15) / 16 * 2;
    std::vector<std::uint8_t> maskBits(stride * n);
    for (std::size_t y = 0; y < n; ++y) {
        for (std::size_t x = 0; x < n; ++x) {
            if ((scaled[y * n + x] >> 24U) == 0) {
                maskBits[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
            }
        }
    }
    HBITMAP mask = CreateBitmap(size, size, 1, 1, maskBits.data());

    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = colour;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

}  // namespace toolkit
