// The XPM reader and resampler that draw the icon where the platform cannot read XPM itself.

#include "toolkit/xpm.h"

#include <cstdint>
#include <doctest/doctest.h>
#include <vector>

namespace {

// Pixels are 32-bit words with alpha in the top byte, then red, green and blue, so kClear has
// alpha 0 and the other three are opaque.
constexpr std::uint32_t kRed = 0xFFFF0000U;
constexpr std::uint32_t kBlue = 0xFF0000FFU;
constexpr std::uint32_t kBlack = 0xFF000000U;
constexpr std::uint32_t kClear = 0;

// Two characters a pixel, one key a space, and a colour by name.
const char* const kTwoByTwo[] = {
    "2 2 4 2", "   c None", "r. c #FF0000", "bb c #0000ff", "nn c white", "r.  ", "bbnnzz",
};

}  // namespace

TEST_CASE("an XPM reads into ARGB, row by row") {
    const toolkit::Picture picture = toolkit::ReadXpm(kTwoByTwo);
    CHECK(picture.width == 2);
    CHECK(picture.height == 2);
    // In the fixture nn is named white but comes out opaque black, while None gives clear. The
    // second row is longer than two pixels need, and its trailing zz, a key without a colour, is
    // ignored.
    CHECK(picture.argb == std::vector<std::uint32_t>{kRed, kClear, kBlue, kBlack});
}

TEST_CASE("data that cannot be read gives no picture") {
    const char* const noColours[] = {"1 1 0 1", "a"};
    const char* const shortRow[] = {"2 1 1 1", "a c #000000", "a"};
    const char* const tooLarge[] = {"2000 1 1 1", "a c #000000", "a"};
    const char* const shortKey[] = {"1 1 1 2", "a", "aa"};
    // In turn: no colours declared, a row of one pixel where two are due, a width of 2000, and a
    // one-character key where two are declared.
    for (const char* const* xpm : {noColours, shortRow, tooLarge, shortKey}) {
        CAPTURE(xpm[0]);
        CHECK(toolkit::ReadXpm(xpm).argb.empty());
    }
}

TEST_CASE("resampling takes the pixel under each new pixel's centre") {
    const toolkit::Picture picture = toolkit::ReadXpm(kTwoByTwo);
    const toolkit::Picture up = toolkit::Resample(picture, 4);
    CHECK(up.width == 4);
    CHECK(up.argb == std::vector<std::uint32_t>{kRed, kRed, kClear, kClear, kRed, kRed, kClear,
                                                kClear, kBlue, kBlue, kBlack, kBlack, kBlue, kBlue,
                                                kBlack, kBlack});
    // The centre of a single pixel falls at 0.5 * 2 / 1 = 1 on both axes, which picks the
    // bottom-right pixel.
    CHECK(toolkit::Resample(picture, 1).argb == std::vector<std::uint32_t>{kBlack});
    CHECK(toolkit::Resample(picture, 0).argb.empty());
    CHECK(toolkit::Resample(toolkit::Picture{}, 16).argb.empty());
}
