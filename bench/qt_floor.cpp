// The Qt floor: what Qt 6 Widgets alone costs for a fixed 235x235 window with fifteen 50x50
// push-buttons, with all of Qt's defaults. Nothing of the game.

#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt floor"));
    window.setFixedSize(235, 235);
    window.move(266, 116);
    for (int n = 1; n <= 15; ++n) {
        auto* button = new QPushButton(QString::number(n), &window);
        button->setGeometry(10 + 55 * ((n - 1) % 4), 10 + 55 * ((n - 1) / 4), 50, 50);
    }
    window.show();
    return QApplication::exec();
}
