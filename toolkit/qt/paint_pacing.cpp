#include "toolkit/qt/paint_pacing.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QApplication>
#include <QEvent>

#include "toolkit/toolkit.h"

namespace toolkit {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kTick = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double, std::milli>(kPauseMilliseconds));

// Ticks are counted on one steady clock, as a screen counts its frames, with one paint in each
// at most. A pause lasts a whole tick, so each of its paints falls in a tick of its own.
std::int64_t TickOf(Clock::time_point when) {
    return static_cast<std::int64_t>(when.time_since_epoch() / kTick);
}

void SendUpdateRequest(QWidget* window) {
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window, &request);
}

}  // namespace

PaintPacing::PaintPacing() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (TickOf(Clock::now()) == paintedTick_) {
            WaitForNextTick();  // it came early
        } else {
            Deliver();
        }
    });
}

PaintPacing::~PaintPacing() {
    Deliver();
}

bool PaintPacing::eventFilter(QObject* watched, QEvent* event) {
    // A window shown or uncovered is painted at once, and that is a paint of this tick.
    if (event->type() == QEvent::Expose) {
        paintedTick_ = TickOf(Clock::now());
        return false;
    }
    // Qt paints a window's changes when the update request it posts to the window arrives, and
    // posts no other while one is on its way: one held back here keeps collecting changes.
    if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType() ||
        !static_cast<QWidget*>(watched)->isWindow()) {
        return false;
    }
    const std::int64_t tick = TickOf(Clock::now());
    if (delivering_ || tick != paintedTick_) {
        paintedTick_ = tick;
        return false;
    }
    auto* window = static_cast<QWidget*>(watched);
    if (std::find(held_.begin(), held_.end(), window) == held_.end()) {
        held_.emplace_back(window);
    }
    if (!timer_.isActive()) {
        WaitForNextTick();
    }
    return true;
}

void PaintPacing::WaitForNextTick() {
    const Clock::time_point now = Clock::now();
    const Clock::time_point next{(TickOf(now) + 1) * kTick};
    // Rounded up: a timer that comes a fraction of a millisecond early would wait again.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now);
    timer_.start(std::max(wait, std::chrono::milliseconds(1)));
}

void PaintPacing::Deliver() {
    delivering_ = true;
    for (const QPointer<QWidget>& window : std::exchange(held_, {})) {
        if (!window.isNull()) {
            SendUpdateRequest(window);
        }
    }
    delivering_ = false;
}

void PaintPacing::PaintNow() {
    timer_.stop();
    delivering_ = true;
    // A window held back waits for its update request, hidden or not: Qt posts it no other
    // until one has arrived.
    for (const QPointer<QWidget>& window : std::exchange(held_, {})) {
        if (!window.isNull() && !window->isVisible()) {
            SendUpdateRequest(window);
        }
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            SendUpdateRequest(window);
        }
    }
    delivering_ = false;
}

}  // namespace toolkit
