/*
 * Builds the Russian texts about what a line connection could not give back to its blocks, or gave
 * back without knowing it was needed. Also builds the question about restoring a KAN-3 set-point
 * output. Both not-given messages end with the shared retry sentence, and OwedReport joins its
 * parts into one box text.
 */
#include "app/service/chanservice_texts.h"

#include "app/service/chanservice_frame.h"

namespace service::chantext {

namespace {

// This is the closing sentence of both not-given messages: the program will try again at the next
// connection to the line.
const QString kTriedAgain = QStringLiteral("Программа повторит попытку при следующем подключении к линейке.");

} // namespace

QString SetPointNotGiven(int slot, uint16_t value)
{
    return QStringLiteral("Не удалось вернуть выходу AOUT8 блока KAN-3 в позиции %1 значение %2, "
                          "которое он имел до калибровки.\n")
               .arg(slot)
               .arg(value)
           + kTriedAgain;
}

QString OwedNotGiven(const QStringList& positions)
{
    // The positions are joined one per line, so {"A", "B"} gives "A;\nB.\n" before the retry
    // sentence.
    return QStringLiteral("Не удалось вернуть блокам линейки то, что осталось незавершенным "
                          "при потере связи:\n")
           + positions.join(QStringLiteral(";\n")) + QStringLiteral(".\n") + kTriedAgain;
}

QString LeaveGuessed(int slot, int channel)
{
    // The low four bits of channel give the output index, shown one-based: channel 0x12 keeps 2
    // and names AOUT3.
    return QStringLiteral("позиция %1, блок KAN-3: по данным блока нельзя определить, продолжается ли прерванная "
                          "калибровка канала AOUT%2, и блоку отправлена команда возврата в рабочий режим")
        .arg(slot)
        .arg((channel & 0x0F) + 1);
}

QString OwedReport(const QStringList& notGiven, const QStringList& guessed)
{
    // Each non-empty list adds one part, and parts are split by a blank line, so two empty lists
    // give an empty string.
    QStringList parts;
    if (!notGiven.isEmpty())
        parts << OwedNotGiven(notGiven);
    if (!guessed.isEmpty())
        parts << QStringLiteral("Незавершенное при потере связи возвращено на всякий случай:\n")
                     + guessed.join(QStringLiteral(";\n")) + QLatin1Char('.');
    return parts.join(QStringLiteral("\n\n"));
}

QString SetPointQuestion(int slot, uint16_t holds, uint16_t before)
{
    // %2 appears twice, and arg fills every occurrence of the lowest placeholder, so holds lands
    // in both.
    return QStringLiteral("Выход AOUT8 блока KAN-3 в позиции %1 содержит %2: это значение выдавала калибровка, "
                          "прерванная при потере связи, а до нее выход содержал %3. Блок уже не показывает эту "
                          "калибровку, и программа не может определить, не записано ли значение %2 позже.\n\n"
                          "Записать в выход AOUT8 значение %3?")
        .arg(slot)
        .arg(holds)
        .arg(before);
}

} // namespace service::chantext
