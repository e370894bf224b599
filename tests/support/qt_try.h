#pragma once

#include <QTest>

// Qt's QTRY_ macros, waiting for a condition while events run. From Qt 6.8 their own body
// narrows a std::chrono count to int, which -Wconversion reports in the test that expands them;
// these expand them with that one warning silenced there, and nowhere else.
#define SUPPORT_QT_NARROWING(...)                                                       \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wconversion\"") { \
        __VA_ARGS__;                                                                    \
    }                                                                                   \
    _Pragma("GCC diagnostic pop")

#define TRY_VERIFY(expr) SUPPORT_QT_NARROWING(QTRY_VERIFY(expr))
#define TRY_VERIFY_WITH_TIMEOUT(expr, timeout) \
    SUPPORT_QT_NARROWING(QTRY_VERIFY_WITH_TIMEOUT(expr, timeout))
#define TRY_COMPARE(actual, expected) SUPPORT_QT_NARROWING(QTRY_COMPARE(actual, expected))
#define TRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout) \
    SUPPORT_QT_NARROWING(QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout))
