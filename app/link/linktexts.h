#pragma once
// The link's failures as the worker, the main window and the channel operations report them
// alike, and what a link keeps owed to a block of its line, as they tell it.
#include <QString>

#include <cstdint>
#include <optional>

namespace LinkTexts {

// A wait for the exchange record's semaphore failed.
inline const QString SemaphoreTimeout = QStringLiteral("Semaphoe TimeOut");
inline const QString LinkLost =
    QStringLiteral("Обрыв связи с ведущим блоком. Возможно, режим ведущего блока не является рабочим.");

// What a record owes the block at a position: its leave and, for a KAN-3, its set-point output's
// value from before.
QString OwedPosition(int slot, uint16_t type, std::optional<uint16_t> setPoint);

} // namespace LinkTexts
