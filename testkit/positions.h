#pragma once

// Board positions written as 16 characters, row by row from the top-left: tiles as the hex
// digits 1..F, the blank as '.'. "123456789ABCDEF." is the solved board.

#include <string>
#include <string_view>

namespace support {

inline constexpr std::string_view kSolved = "123456789ABCDEF.";

// The position the tables hold.
std::string layout();

// Puts the board into a position, in the tables and on the screen.
void arrange(std::string_view position);

// Empty when the tables are inverse permutations of 1..16 and every button stands at its
// cell; otherwise what is wrong.
std::string brokenInvariant();

// Whether the position can be solved by sliding tiles.
bool solvable(std::string_view position);

}  // namespace support
