#pragma once
// The texts of the channel operations: frame messages, the steps' status and time-out texts.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "app/link/linktexts.h"

namespace service::chantext {

inline const QString& kSemaphoreTimeout = LinkTexts::SemaphoreTimeout;
inline const QString& kLinkLost = LinkTexts::LinkLost;
inline const QString kCaptionBlock = QStringLiteral("Блок ");

inline const QString kEnterStatus = QStringLiteral("Чтение конфигурации и переход в режим калибровки");
inline const QString kParamWriteStatus = QStringLiteral("Запись праметров канала");
inline const QString kRestoreStatus = QStringLiteral("Восстановление рабочего режима блока");

inline const QString kParamEnterTimeout =
    QStringLiteral("Таймаут установки режима настройки блока. Возможно, режим блока не является рабочим.");
inline const QString kWriteTimeout = QStringLiteral("Таймаут записи коэффициентов в блок.");
inline const QString kLeaveTimeout =
    QStringLiteral("Таймаут выхода из режима калибровки блока. Возможно, режим блока не является рабочим.");
// The write-value action: the worker did not take the write, or had no answer to it, in time.
inline const QString kValueNotConfirmed =
    QStringLiteral("Блок не подтвердил запись значения. Возможно, значение не записано.");

// What a link could not give back to a block: a KAN-3 output its value at the end of a
// calibration, and, at the start of a link, what earlier links left owed (one line a position).
QString SetPointNotGiven(int slot, uint16_t value);
QString OwedPosition(int slot, uint16_t type, std::optional<uint16_t> setPoint);
QString OwedNotGiven(const QStringList& positions);

} // namespace service::chantext
