#include "app/service/line_watch.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/service/clbr_texts.h"
#include "platform/message_box.h"

namespace service {

TLineWatch::TLineWatch(QObject* dialog, const TChanExchange& exchange)
    : QObject(dialog), exchange_(exchange), timer_(new QTimer(this))
{
    timer_->setInterval(kLineWatchMs);
    connect(timer_, &QTimer::timeout, this, &TLineWatch::Look);
    timer_->start();
}

bool TLineWatch::Look()
{
    int32_t errorCount = 0;
    {
        // Without the record (a failed wait, no semaphore) there is nothing to judge by: the
        // dialogs report a failed wait themselves.
        TExchangeLock lock(exchange_);
        if (!lock.Locked())
            return lost_;
        errorCount = exchange_.Memory->ErrorCount;
    }
    const bool lost = LineLost(errorCount);
    if (lost != lost_) {
        lost_ = lost;
        if (exchange_.ShowLine)
            exchange_.ShowLine(lost);
        emit LineChanged();
    }
    return lost;
}

bool TLineWatch::ScanAllowed(QWidget* owner)
{
    if (!Look())
        return true;
    platform::messageBox(owner, QApplication::applicationName(), ClbrTexts::ReadError, platform::MsgIcon::Error);
    return false;
}

} // namespace service
