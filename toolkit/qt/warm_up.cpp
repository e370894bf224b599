#include "toolkit/qt/warm_up.h"

#include <dlfcn.h>
#include <thread>

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include "toolkit/qt/native.h"
#include "toolkit/qt/peers.h"

namespace toolkit::qt {

namespace {

// Most of what the first font costs is reading the font configuration, which Qt's font
// database is built on: 8 ms and more. It is read on a thread of its own while the window is
// made.
class FontConfiguration {
public:
    FontConfiguration() = default;
    ~FontConfiguration() { Wait(); }
    FontConfiguration(const FontConfiguration&) = delete;
    FontConfiguration& operator=(const FontConfiguration&) = delete;
    FontConfiguration(FontConfiguration&&) = delete;
    FontConfiguration& operator=(FontConfiguration&&) = delete;

    // Where Qt's font database is fontconfig's, fontconfig is in the process already.
    void Read() {
        using Init = int (*)();
        if (auto* init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"))) {
            thread_ = std::thread(init);
        }
    }
    void Wait() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::thread thread_;
};

FontConfiguration& TheFontConfiguration() {
    static FontConfiguration configuration;
    return configuration;
}

}  // namespace

void ReadFontConfiguration() {
    TheFontConfiguration().Read();
}

// Everything a window's first paint would wait for, done before it is shown, so that it shows
// its board as soon as it is on the screen: its native window, made while the font
// configuration is still being read, and its fonts. The first use of a font builds Qt's font
// database and loads the font's engine: milliseconds in which a window already shown would
// stand empty.
void PrepareToShow(const TForm& form) {
    QWidget* window = Widget(form);
    if (window != nullptr) {
        static_cast<void>(window->winId());
    }
    TheFontConfiguration().Wait();
    if (window == nullptr) {
        return;
    }
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    QStringList loaded;
    for (const QWidget* widget : widgets) {
        const QFont& font = widget->font();
        if (!loaded.contains(font.key())) {
            loaded.append(font.key());
            static_cast<void>(QFontMetrics(font).height());
        }
    }
}

}  // namespace toolkit::qt
