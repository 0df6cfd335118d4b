#pragma once
// The link's failures as the worker, the main window and the channel operations report them
// alike.
#include <QString>

namespace LinkTexts {

// A wait for the exchange record's semaphore failed.
inline const QString SemaphoreTimeout = QStringLiteral("Semaphoe TimeOut");
inline const QString LinkLost =
    QStringLiteral("Обрыв связи с ведущим блоком. Возможно, режим ведущего блока не является рабочим.");

} // namespace LinkTexts
