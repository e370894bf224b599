#pragma once

// Rules of the contract that every backend applies alike, written once here: a backend calls
// them from its platform's own events.

#include <cstdint>

namespace toolkit::rules {

// Hands a key press (WM_KEYDOWN) or release (WM_KEYUP) to Application.OnMessage, once per key
// taken from the queue; true when the hook swallowed it.
bool PassToHook(std::uint32_t message, std::uintptr_t vk);

}  // namespace toolkit::rules
