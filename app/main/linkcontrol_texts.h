/*
 * Russian texts for the link control, kept as inline QString constants so that each has a single
 * instance across the program. They cover the names of the control's steps (entering calibration
 * mode, idling, leaving it, polling a block or the block statuses), the three link states, the
 * timeout and failure messages about the leading block, and the window caption.
 */
#pragma once
// The texts of the link control: steps in status panel 0, link states, messages.
#include <QString>

namespace linktext {

inline const QString kEntering = QStringLiteral("Чтение конфигурации и переход в режим калибровки");
inline const QString kIdle = QStringLiteral("Контроль связи");
inline const QString kLeaving = QStringLiteral("Восстановление рабочего режима");
inline const QString kPolling = QStringLiteral("Чтение данных блока");
inline const QString kStatusPoll = QStringLiteral("Чтение статуса блоков");
inline const QString kUnknownState = QStringLiteral("Неизвестно!");

inline const QString kStateOff = QStringLiteral("Отключено");
inline const QString kStateWorking = QStringLiteral("В работе");
inline const QString kStateError = QStringLiteral("Ошибка");

// The three mode-switch messages and the lost-link message end in the same sentence: the leading
// block's mode may not be the working one.
inline const QString kEnterTimeout =
    QStringLiteral("Таймаут установки режима калибровки. Возможно, режим ведущего блока не является рабочим.");
inline const QString kLeaveTimeout =
    QStringLiteral("Таймаут выхода из режима калибровки. Возможно, режим ведущего блока не является рабочим.");
inline const QString kSwitchFailure = QStringLiteral(
    "Ошибка связи с ведущим блоком во время переключения его режима. Возможно, режим ведущего блока не является "
    "рабочим.");
inline const QString kCannotConnect = QStringLiteral("Не удается соединиться с ведущим блоком.");
inline const QString kLinkLost =
    QStringLiteral("Обрыв связи с ведущим блоком. Возможно, режим ведущего блока не является рабочим.");
inline const QString kSemaphoreTimeout = QStringLiteral("Semaphoe TimeOut");

inline const QString kCaption = QStringLiteral("Настройка блоков ZELK");

} // namespace linktext
