// The box's seam, the pause and the generator: the same on every platform.

#include <chrono>
#include <random>
#include <thread>

#include "toolkit/backend.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

std::function<void(std::string_view)>& MessageSink() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

std::function<void()>& PauseHook() {
    static std::function<void()> hook;
    return hook;
}

struct Generator {
    std::mt19937_64 engine;
    bool seeded = false;
};

// A count rather than a flag, so that if a second box opens from the first one's loop, closing it
// leaves the forms disabled until the first closes as well.
int& OpenBoxes() {
    static int open = 0;
    return open;
}

Generator& TheGenerator() {
    static Generator generator;
    return generator;
}

}  // namespace

void ShowMessage(std::string_view text) {
    // This is a copy, so a sink that replaces itself through InterceptMessages is not destroyed
    // while it runs. An empty one falls through to the real box.
    if (const auto sink = MessageSink()) {
        sink(text);
        return;
    }
    // A box needs the window system.
    Application.Initialize();
    // Raised before the modal call and lowered after it, so TForm::Enabled is false, and
    // rules::TakesClick refuses clicks, for as long as the box runs.
    ++OpenBoxes();
    Application.GetPeer()->ShowMessageBox(Application.Title, text);
    --OpenBoxes();
}

bool TForm::Enabled() const {
    return OpenBoxes() == 0;
}

void Sleep(unsigned /*milliseconds*/) {
    if (const auto hook = PauseHook()) {
        hook();
        return;
    }
    // 1000 / 64 is 15.625 ms. It stays a double until the cast to the clock's own unit, as whole
    // milliseconds would cut it to 15.
    const auto tick = std::chrono::duration<double, std::milli>(kPauseMilliseconds);
    // The deadline is fixed before painting, so the painting counts towards the tick: if it takes
    // 4 ms, 11.625 ms of waiting remain.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(tick);
    // No events are handled during a slide, yet each of its steps must be seen: paint now.
    if (backend::Platform* platform = Application.GetPeer()) {
        platform->PaintPendingChanges();
        platform->WaitUntil(end);
    } else {
        std::this_thread::sleep_until(end);
    }
}

void Randomize() {
    Generator& generator = TheGenerator();
    if (generator.seeded) {
        return;
    }
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device()};
    generator.engine.seed(seed);
    generator.seeded = true;
}

int Random(int n) {
    // Returns before the distribution is built, whose upper bound must not lie below 0; no number
    // is drawn from the engine.
    if (n <= 1) {
        return 0;
    }
    Randomize();
    std::uniform_int_distribution<int> draw(0, n - 1);
    return draw(TheGenerator().engine);
}

namespace testing {

void InterceptMessages(std::function<void(std::string_view text)> sink) {
    MessageSink() = std::move(sink);
}

void InterceptPauses(std::function<void()> onPause) {
    PauseHook() = std::move(onPause);
}

void PaintPendingChanges() {
    if (backend::Platform* platform = Application.GetPeer()) {
        platform->PaintPendingChanges();
    }
}

void SeedRandom(std::uint64_t seed) {
    Generator& generator = TheGenerator();
    generator.engine.seed(seed);
    // Marked as seeded, so the Randomize call inside each Random keeps this seed and the sequence
    // can be repeated.
    generator.seeded = true;
}

}  // namespace testing

}  // namespace toolkit
