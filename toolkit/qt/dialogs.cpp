#include <cstdlib>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QWindow>

#include "toolkit/qt/native.h"
#include "toolkit/qt/peers.h"
#include "toolkit/qt/window_manager.h"
#include "toolkit/toolkit.h"

namespace toolkit::qt {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window a box belongs to: the main form's, or else the one that has the focus.
QWidget* OwnerWindow() {
    if (const TForm* main = Application.MainForm()) {
        if (QWidget* window = Widget(*main); window != nullptr && window->isVisible()) {
            return window;
        }
    }
    return QApplication::activeWindow();
}

// The title bar is drawn by the window manager in its own font, which no program can ask
// for. Title bars commonly use a bold face up to a third larger than the text of programs
// (openbox 8 pt bold, xfwm4 9 pt bold, icewm 12 pt, over Qt's usual 9 pt): the box is sized
// for the application font in bold at 4/3 its size. The title bar also holds the window
// menu's icon and up to three buttons, each about a line of that font square, with some
// padding: four lines' heights.
int TitleBarWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * 4 / 3);
    } else {
        font.setPixelSize(font.pixelSize() * 4 / 3);
    }
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 4 * metrics.height();
}

// A message box as wide as its title needs, centred with its frame on the screen its owner
// is on, and not resizable by any window manager.
class Box : public QMessageBox {
public:
    Box(const QString& title, const QString& text, QWidget* owner)
        : QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok), owner_(owner) {
        if (owner_ != nullptr) {
            setWindowIcon(owner_->windowIcon());  // the main window's is the program's
        }
        // The box places itself (see PlaceCentred). QDialog would first put it elsewhere, by
        // its inner area and a guess at the frame: one request fewer for a window manager to
        // act on late.
        setAttribute(Qt::WA_Moved);
        // QMessageBox sizes itself, whenever it lays itself out, to its layout's minimum: an
        // empty row as wide as the title needs makes that the box's width.
        if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
            const QMargins margins = grid->contentsMargins();
            const int width = TitleBarWidth(title) - margins.left() - margins.right();
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
        }
    }

protected:
    bool event(QEvent* event) override {
        const bool result = QMessageBox::event(event);
        switch (event->type()) {
            case QEvent::Show:
                // QMessageBox has just sized itself; the window is not mapped yet, so it
                // appears in its place, with the hints the window manager reads.
                estimate_ = EstimatedFrame();
                PlaceCentred(estimate_);
                placing_ = true;
                wm::MarkNotResizable(*this);
                break;
            case QEvent::WindowActivate:
                CorrectPlacement();
                break;
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                wm::KeepFixedSize(*this, *event);
                break;
            default:
                break;
        }
        return result;
    }

private:
    // The frame a window manager gives a window is known only once the window is mapped.
    // Until then the box's is taken to be its owner's, which it is with the usual window
    // managers; with none, both are empty.
    [[nodiscard]] QMargins EstimatedFrame() const {
        if (owner_ == nullptr || owner_->windowHandle() == nullptr) {
            return {};
        }
        return owner_->windowHandle()->frameMargins();
    }

    // The corner of the box's frame, centred on the screen its owner is on.
    [[nodiscard]] QPoint CentredCorner(const QMargins& frame) const {
        const QScreen* screen = owner_ != nullptr ? owner_->screen() : this->screen();
        const QRect area = screen->availableGeometry();
        const QSize outer = size().grownBy(frame);
        return {area.x() + (area.width() - outer.width()) / 2,
                area.y() + (area.height() - outer.height()) / 2};
    }

    // Placed by its frame's corner, so that the window manager puts the frame there whatever
    // its size (north-west gravity, as for the main window). Qt's own placement of a shown
    // dialog keeps the inner area where it is put instead (static gravity), which some
    // window managers get wrong by the title bar's height. The native window is given the
    // widget's geometry first (Qt has not passed the new size on yet), or Qt would set it
    // again, inner area first, as it maps the window.
    void PlaceCentred(const QMargins& frame) {
        const QPoint corner = CentredCorner(frame);
        move(corner);
        if (QWindow* window = windowHandle()) {
            window->resize(size());
            window->setFramePosition(corner);
        }
    }

    // Once the box is active, the window manager is done with placing it. Where the frame is
    // not the one estimated, or the window manager put the box elsewhere, it moves to the
    // centre, once. Later moves are the user's.
    void CorrectPlacement() {
        QWindow* window = windowHandle();
        if (!placing_ || window == nullptr) {
            return;
        }
        placing_ = false;
        const QMargins frame = window->frameMargins();
        const QPoint centred = CentredCorner(frame);
        const QPoint off = window->framePosition() - centred;
        if (frame != estimate_ || std::abs(off.x()) > 2 || std::abs(off.y()) > 2) {
            // By way of a pixel aside: a window manager that holds the box to be where it is
            // asked to go does nothing, and openbox, after a race under load, holds a place
            // the frame is not at.
            window->setFramePosition(centred + QPoint(1, 0));
            window->setFramePosition(centred);
        }
    }

    QPointer<QWidget> owner_;
    QMargins estimate_;
    bool placing_ = false;
};

// The box's text is the box's description too, and tells assistive technology so: Orca 48
// reads an alert's text from its description (or from labels of three words or more), and
// Orca 43 reads it from the labels in the alert that describe nothing else, or from the
// description where there are none. Told both ways, each says it once.
class BoxText : public QAccessibleWidget {
public:
    explicit BoxText(QLabel& label) : QAccessibleWidget(&label, QAccessible::StaticText) {}

    [[nodiscard]] QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(type);
    }
    [[nodiscard]] QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        if ((match & kDescribes) != 0) {
            if (QAccessibleInterface* box =
                    QAccessible::queryAccessibleInterface(widget()->window())) {
                found.append({box, kDescribes});
            }
        }
        return found;
    }

private:
    // What the box is to the text: described by it. Qt 6.4 has no relation for a
    // description; a label's is the nearest it passes on.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    static constexpr QAccessible::Relation kDescribes = QAccessible::Described;
#else
    static constexpr QAccessible::Relation kDescribes = QAccessible::Labelled;
#endif
};

QAccessibleInterface* BoxTextFactory(const QString& /*key*/, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    // Asked for while the box is still being made, before it is a Box.
    if (label != nullptr && label->objectName() == QLatin1String("qt_msgbox_label") &&
        qobject_cast<QMessageBox*>(label->window()) != nullptr) {
        return new BoxText(*label);
    }
    return nullptr;
}

}  // namespace

void Platform::ShowMessageBox(std::string_view title, std::string_view text) {
    // No parent: the box is a window of its own, centred on the screen rather than on a
    // window.
    QWidget* owner = OwnerWindow();
    // Before any box's label has an interface: Qt keeps the first one made.
    static const bool describing = [] {
        QAccessible::installFactory(BoxTextFactory);
        return true;
    }();
    static_cast<void>(describing);
    Box box(FromUtf8(title), FromUtf8(text), owner);
    box.setWindowModality(Qt::ApplicationModal);
    box.setEscapeButton(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setIcon(QIcon());  // some styles decorate it with a tick
    box.setAccessibleDescription(FromUtf8(text));
    // The window that had the focus gets it back, as it does from a window manager; where
    // there is none, the focus would otherwise fall to the desktop.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    box.exec();
    if (!previous.isNull()) {
        previous->activateWindow();
    }
}

}  // namespace toolkit::qt
