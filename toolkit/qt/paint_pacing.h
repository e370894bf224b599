#pragma once

#include <cstdint>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace toolkit {

// Paints the windows at the screen's pace: no more than once per tick of the pause's 64 Hz
// clock. A shuffle moves a tile and handles the waiting events 150 times in a few
// milliseconds; painting after each move would cost far more than the moves, for frames no
// screen shows. Every event is still handled at once: only the windows' update requests wait,
// and one held back is delivered when the next tick begins, so nothing drawn is lost.
class PaintPacing : public QObject {
public:
    PaintPacing();
    ~PaintPacing() override;
    PaintPacing(const PaintPacing&) = delete;
    PaintPacing& operator=(const PaintPacing&) = delete;
    PaintPacing(PaintPacing&&) = delete;
    PaintPacing& operator=(PaintPacing&&) = delete;

    // Puts every pending change of the visible windows on the screen now, whatever the tick:
    // the pause shows each step of a slide.
    void PaintNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sends the windows held back their update requests.
    void Deliver();
    void WaitForNextTick();

    QTimer timer_;
    std::int64_t paintedTick_ = -1;  // the tick of the last paint
    bool delivering_ = false;
    std::vector<QPointer<QWidget>> held_;
};

}  // namespace toolkit
