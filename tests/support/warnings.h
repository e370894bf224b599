#pragma once

#include <QRegularExpression>
#include <QTest>

namespace support {

// Call from a test's init(): any warning fails the test, such as Qt's own when a handler named
// in the Designer file does not exist. The offscreen platform's complaints that it cannot size
// or raise a message box are no fault of ours.
inline void failOnUnexpectedWarnings() {
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("^(?!This plugin does not support (propagateSizeHints|raise)\\(\\))")));
}

}  // namespace support
