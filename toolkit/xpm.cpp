#include "toolkit/xpm.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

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

}  // namespace

Picture ReadXpm(const char* const xpm[]) {
    const std::vector<int> header = ReadNumbers(std::span(xpm, 1).front());
    constexpr int kLargest = 1024;
    if (header.size() < 4 || header[0] <= 0 || header[1] <= 0 || header[0] > kLargest ||
        header[1] > kLargest || header[2] <= 0 || header[3] <= 0) {
        return {};
    }
    const int width = header[0];
    const int height = header[1];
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
    return {width, height, std::move(pixels)};
}

Picture Resample(const Picture& picture, int size) {
    if (picture.argb.empty() || size <= 0) {
        return {};
    }
    const auto w = static_cast<std::size_t>(picture.width);
    const auto h = static_cast<std::size_t>(picture.height);
    const auto n = static_cast<std::size_t>(size);
    std::vector<std::uint32_t> out;
    out.reserve(n * n);
    for (std::size_t ty = 0; ty < n; ++ty) {
        const std::size_t y = (2 * ty + 1) * h / (2 * n);
        for (std::size_t tx = 0; tx < n; ++tx) {
            const std::size_t x = (2 * tx + 1) * w / (2 * n);
            out.push_back(picture.argb[y * w + x]);
        }
    }
    return {size, size, std::move(out)};
}

}  // namespace toolkit
