#pragma once

// Seams for tests, for what a test cannot sit through: the modal box, the pause and the
// generator's seed. The program itself never calls these.

#include <cstdint>
#include <functional>
#include <string_view>

#include "toolkit/toolkit.h"

namespace toolkit::testing {

// While set, ShowMessage hands its text here and returns at once instead of opening the box.
void InterceptMessages(std::function<void(std::string_view text)> sink);

// While set, Sleep calls this instead of painting and pausing.
void InterceptPauses(std::function<void()> onPause);

// What the real pause does besides waiting: puts every pending change of the windows on the
// screen at once.
void PaintPendingChanges();

// Seeds the one generator; Randomize then keeps this seed.
void SeedRandom(std::uint64_t seed);

// ShowMainForm(), declared in toolkit.h: what Application.Run does before its event loop,
// showing the main form and activating it.

}  // namespace toolkit::testing
