#pragma once

// Rules of the contract that every backend applies alike, written once here: a backend calls
// them from its platform's own events.

#include <cstdint>
#include <string_view>

namespace toolkit::rules {

// Hands a key press (WM_KEYDOWN) or release (WM_KEYUP) to Application.OnMessage, once per key
// taken from the queue; true when the hook swallowed it.
bool PassToHook(std::uint32_t message, std::uintptr_t vk);

// Whether the system's own sans font draws a family the description names: no family, or the
// designer's MS Sans Serif, a bitmap font of Windows with a few fixed sizes that do not scale
// with the screen. (A family the machine lacks falls back to it too, as each platform finds.)
[[nodiscard]] bool SystemSansFor(std::string_view family);

}  // namespace toolkit::rules
