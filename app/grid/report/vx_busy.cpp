/*
 * Busy-dialog rules: the file-name line, and a Cancel that takes effect only once.
 */
#include "app/grid/report/vx_busy.h"

#include <QFileInfo>

QString TvxBusyRules::Text(const QString& fileName)
{
    return TvxBusyTexts::Text.arg(QFileInfo(fileName).fileName());
}

bool TvxBusyRules::Cancel()
{
    if (cancelled_)
        return false;
    cancelled_ = true;
    return true;
}
