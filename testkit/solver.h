#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace support {

// A sequence of tiles that, slid one after another into the blank, solves the position (in
// the notation of positions.h). Not the shortest: a weighted search finds one in moments.
// Empty for a solved or unsolvable position.
std::vector<int> solve(std::string_view position);

}  // namespace support
