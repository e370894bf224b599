// The window's icon, drawn from the XPM data the program compiles in.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "toolkit/win32/peers.h"

namespace toolkit {

namespace {

struct Colour {
    std::string_view key;
    std::uint32_t argb = 0;  // 0: transparent
};

// The value after "c" in a colour line: "#RRGGBB" or "None"; other names read as black.
std::uint32_t ReadColour(std::string_view line) {
    for (std::size_t at = line.find(" c "); at != std::string_view::npos;
         at = line.find(" c ", at + 1)) {
        std::string_view value = line.substr(at + 3);
        value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
        value = value.substr(0, value.find(' '));
        if (value == "None" || value == "none") {
            return 0;
        }
        std::uint32_t rgb = 0;
        if (value.size() == 7 && value[0] == '#' &&
            std::from_chars(value.data() + 1, value.data() + 7, rgb, 16).ec == std::errc{}) {
            return 0xFF000000U | rgb;
        }
        return 0xFF000000U;
    }
    return 0xFF000000U;
}

// The picture as 32-bit ARGB, width x height; empty where the data cannot be read.
std::vector<std::uint32_t> ReadXpm(const char* const xpm[], int& width, int& height) {
    int colours = 0;
    int perPixel = 0;
    {
        const std::string_view header = xpm[0];
        const char* at = header.data();
        const char* end = at + header.size();
        for (int* field : {&width, &height, &colours, &perPixel}) {
            while (at != end && *at == ' ') {
                ++at;
            }
            const auto read = std::from_chars(at, end, *field);
            if (read.ec != std::errc{}) {
                return {};
            }
            at = read.ptr;
        }
    }
    if (width <= 0 || height <= 0 || colours <= 0 || perPixel <= 0) {
        return {};
    }
    std::vector<Colour> palette;
    palette.reserve(static_cast<std::size_t>(colours));
    for (int i = 1; i <= colours; ++i) {
        const std::string_view line = xpm[i];
        if (line.size() < static_cast<std::size_t>(perPixel)) {
            return {};
        }
        palette.push_back({line.substr(0, static_cast<std::size_t>(perPixel)),
                           ReadColour(line.substr(static_cast<std::size_t>(perPixel) - 1))});
    }
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::string_view row = xpm[1 + colours + y];
        if (row.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(perPixel)) {
            return {};
        }
        for (int x = 0; x < width; ++x) {
            const std::string_view key =
                row.substr(static_cast<std::size_t>(x) * static_cast<std::size_t>(perPixel),
                           static_cast<std::size_t>(perPixel));
            const auto colour = std::find_if(palette.begin(), palette.end(),
                                             [&](const Colour& c) { return c.key == key; });
            pixels.push_back(colour != palette.end() ? colour->argb : 0);
        }
    }
    return pixels;
}

// Scales the picture to size x size: each pixel the average of the ones it covers when
// shrinking, the nearest one when growing. Colours are weighed by their opacity.
std::vector<std::uint32_t> Resample(const std::vector<std::uint32_t>& pixels, int width, int height,
                                    int size) {
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int ty = 0; ty < size; ++ty) {
        const int y0 = ty * height / size;
        const int y1 = std::max(y0 + 1, (ty + 1) * height / size);
        for (int tx = 0; tx < size; ++tx) {
            const int x0 = tx * width / size;
            const int x1 = std::max(x0 + 1, (tx + 1) * width / size);
            std::uint64_t a = 0;
            std::uint64_t r = 0;
            std::uint64_t g = 0;
            std::uint64_t b = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t p =
                        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                               static_cast<std::size_t>(x)];
                    const std::uint32_t alpha = p >> 24;
                    a += alpha;
                    r += ((p >> 16) & 0xFF) * alpha;
                    g += ((p >> 8) & 0xFF) * alpha;
                    b += (p & 0xFF) * alpha;
                }
            }
            const auto count = static_cast<std::uint64_t>((y1 - y0) * (x1 - x0));
            std::uint32_t pixel = 0;
            if (a != 0) {
                pixel = static_cast<std::uint32_t>((a / count) << 24 | (r / a) << 16 |
                                                   (g / a) << 8 | (b / a));
            }
            out.push_back(pixel);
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
    const int stride = (size + 15) / 16 * 2;
    std::vector<std::uint8_t> maskBits(static_cast<std::size_t>(stride) *
                                       static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if ((scaled[static_cast<std::size_t>(y * size + x)] >> 24) == 0) {
                maskBits[static_cast<std::size_t>(y * stride + x / 8)] |=
                    static_cast<std::uint8_t>(0x80U >> (x % 8));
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
