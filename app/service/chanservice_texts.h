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

// The write-value action: the block was read after the write, and its channel does not hold the
// value (the write was refused, or not carried out).
inline const QString kValueRefused = QStringLiteral("Блок не принял записанное значение. Значение не записано.");
// The write-value action reads the block back.
inline const QString kReadBackStatus = QStringLiteral("Чтение данных блока");

// What a link could not give back to a block: a KAN-3 output its value at the end of a
// calibration, and, at the start of a link, what earlier links left owed (one line a position).
QString SetPointNotGiven(int slot, uint16_t value);
using LinkTexts::OwedPosition;
QString OwedNotGiven(const QStringList& positions);
// A KAN-3 whose scan of its first channel was cut, which shows nothing that tells whether the scan
// is still on, was sent the leave.
QString LeaveGuessed(int slot, int channel);
// The give-back's one box: what could not be given back (may be empty), and the leaves sent
// where nothing told (may be empty).
QString OwedReport(const QStringList& notGiven, const QStringList& guessed);
// A KAN-3's set-point output holds a value its cut calibration drove, but the block no longer
// shows the calibration: whether to write back what it held before.
QString SetPointQuestion(int slot, uint16_t holds, uint16_t before);

} // namespace service::chantext
