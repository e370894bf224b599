#include <chrono>
#include <random>
#include <thread>

#include <QApplication>

#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

std::function<void()>& PauseHook() {
    static std::function<void()> hook;
    return hook;
}

struct Generator {
    std::mt19937_64 engine;
    bool seeded = false;
};

// Puts every pending change of the visible windows on the screen at once.
void PaintNow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            window->repaint();
        }
    }
}

Generator& TheGenerator() {
    static Generator generator;
    return generator;
}

}  // namespace

void Sleep(unsigned /*milliseconds*/) {
    if (const auto hook = PauseHook()) {
        hook();
        return;
    }
    const auto tick = std::chrono::duration<double, std::milli>(kPauseMilliseconds);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(tick);
    // No events are handled during a slide, yet each of its steps must be seen: paint now.
    PaintNow();
    std::this_thread::sleep_until(end);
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
    if (n <= 1) {
        return 0;
    }
    Randomize();
    std::uniform_int_distribution<int> draw(0, n - 1);
    return draw(TheGenerator().engine);
}

namespace testing {

void PaintPendingChanges() {
    PaintNow();
}

void InterceptPauses(std::function<void()> onPause) {
    PauseHook() = std::move(onPause);
}

void SeedRandom(std::uint64_t seed) {
    Generator& generator = TheGenerator();
    generator.engine.seed(seed);
    generator.seeded = true;
}

}  // namespace testing

}  // namespace toolkit
