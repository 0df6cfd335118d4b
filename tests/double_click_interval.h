#pragma once
// Double clicks made of QTest's presses: QTest leaves its own gap after every release so that
// two clicks never make a double click; while this lives, Qt takes presses that far apart for
// one, as a user's slower double click, and the presses go through Qt's own pairing.
#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

class LongDoubleClickInterval {
public:
    LongDoubleClickInterval()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(4 * QTest::mouseDoubleClickInterval);
    }
    ~LongDoubleClickInterval() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(was_); }
    LongDoubleClickInterval(const LongDoubleClickInterval&) = delete;
    LongDoubleClickInterval& operator=(const LongDoubleClickInterval&) = delete;

private:
    const int was_ = QGuiApplication::styleHints()->mouseDoubleClickInterval();
};
