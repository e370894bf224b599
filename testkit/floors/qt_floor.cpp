// The Qt floor: what Qt 6 Widgets alone costs for a fixed 235x235 window with fifteen 50x50
// push-buttons, drawn in the game's two fonts: the window's 11 px MS Sans Serif and the
// captions' 24 px, with the family substituted as the game does. Nothing else of the game.

#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QWidget>

namespace {

QFont font(int pixels) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QGuiApplication::font().family());
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt floor"));
    window.setFont(font(11));
    window.setFixedSize(235, 235);
    window.move(266, 116);
    for (int n = 1; n <= 15; ++n) {
        auto* button = new QPushButton(QString::number(n), &window);
        button->setFont(font(24));
        button->setGeometry(10 + 55 * ((n - 1) % 4), 10 + 55 * ((n - 1) / 4), 50, 50);
    }
    window.show();
    return QApplication::exec();
}
