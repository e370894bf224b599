#pragma once

// The program's icons are XPM data compiled in, the one format every backend can take without
// an image library: read here once, for the backends whose platform cannot read it itself.

#include <cstdint>
#include <vector>

namespace toolkit {

// A picture as 32-bit ARGB, row by row from the top; a pixel of alpha 0 is transparent.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// Reads XPM data: colours as "#RRGGBB" or None (a colour by name reads as black). Empty where
// the data cannot be read, or is larger than 1024 pixels a side.
Picture ReadXpm(const char* const xpm[]);

// Scales the picture to size x size, each pixel the one of the picture under its centre: a
// drawing of pixels stays crisp at every size, and comes out as the rendered icon files have it.
// Empty for an empty picture or a size of 0.
Picture Resample(const Picture& picture, int size);

}  // namespace toolkit
