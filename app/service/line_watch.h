#pragma once
// Whether the line under an open channel dialog is lost: decided here for every calibration and
// channel parameter dialog, which then start no scan and let no OK pass as written.
#include <QObject>
#include <cstdint>

#include "app/service/chanservice_exchange.h"

class QTimer;
class QWidget;

namespace service {

// Failed exchanges in a row at which the link control gives the link up.
inline constexpr int32_t kLinkLostCount = 16;

// Lost: the worker has ended itself on a failed port or socket (its count then stands at 60000),
// or as many exchanges in a row have failed as make the link control give the link up. Fewer
// failures are read errors that a dialog rides out.
constexpr bool LineLost(int32_t errorCount)
{
    return errorCount >= kLinkLostCount;
}

// A dialog's look at its line, every kLineWatchMs and whenever the dialog asks before a scan or
// OK. The dialog follows the line: while a channel operation runs the link control does not give
// the link up, so a line that answers again after a burst of failures is the dialog's to use
// again. Each change is shown by the window (TChanExchange::ShowLine) and signalled
// (LineChanged); a scan that the loss cut stays dropped by the dialog's own read error.
class TLineWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kLineWatchMs = 250;

    TLineWatch(QObject* dialog, const TChanExchange& exchange);

    bool Lost() const { return lost_; }
    // Looks now; true when the line is lost.
    bool Look();
    // Before a scan: on a lost line the scan is refused with the dialog's read-error box.
    bool ScanAllowed(QWidget* owner);

signals:
    void LineChanged();

private:
    TChanExchange exchange_;
    QTimer* timer_;
    bool lost_ = false;
};

} // namespace service
