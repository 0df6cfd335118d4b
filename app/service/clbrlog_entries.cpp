// The channel entries of the calibration log, one writer per block kind.
#include "app/service/clbrlog.h"
#include "app/service/clbrlog_format.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace service {
namespace {

const QString kLf = QStringLiteral("\n");
const QString kBar = QStringLiteral("|");
const QString kNoDate = QStringLiteral("--.--.--");

// Read at each call, so a change of the default locale shows in the next entry written.
QString separator()
{
    return QLocale().decimalPoint();
}

// "0.#####": the range ends.
QString rangeText(double value)
{
    return FormatDecimal(value, 0, 5, separator()).value_or(QStringLiteral("-"));
}

// "0.0###": the cells of the temperature blocks.
QString shortCell(float value)
{
    return FormatDecimal(value, 1, 4, separator()).value_or(QStringLiteral("-"));
}

// "0.0####" filled with blanks in front to the width, then "|".
QString numberCell(double value, int width)
{
    // rightJustified does not cut a longer text, so a number wider than the column pushes the rest
    // of the row right; 1.5 at width 10 gives seven blanks, the number and "|".
    return FormatDecimal(value, 1, 5, separator()).value_or(QStringLiteral("-")).rightJustified(width) + kBar;
}

// A real whose integer part is a packed file date-time; one that is no such number
// gives an invalid date.
uint32_t packedOf(double value)
{
    // Keeps the value inside the int64_t range before converting, since converting a larger double
    // is undefined. The resulting 0 has date word 0, hence month 0, and PackedDateText prints the
    // fallback.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return 0;
    return uint32_t(int64_t(value));
}

// The temperature blocks' column titles: a blank before the final "|", then one in front,
// alternately, until the title fills the column.
QString padTitle(QString title, int width)
{
    // Needs a title ending in "|"; a title already as long as width is left as it is. " Погр. |"
    // (8 characters) padded to 10 first gets a blank before the bar, then one in front.
    for (bool beforeBar = true; title.size() < width; beforeBar = !beforeBar)
        title.insert(beforeBar ? title.size() - 1 : 0, QLatin1Char(' '));
    return title;
}

QString kht7Title(const QString& letter, int entry)
{
    // Entries 0 to 5 are named 1 to 6, and from 6 on a T is added. Entry 0 gives "   B1  |" (8
    // characters), while entry 9 gives "  BT10  |", nine characters.
    const bool high = entry >= 6;
    const QString name = letter + (high ? QStringLiteral("T") : QString()) + QString::number(entry + 1);
    return QString(high ? 2 : 3, QLatin1Char(' ')) + name + QStringLiteral("  |");
}

} // namespace

void TClbrLog::LogClbrKAM3(const QString& chanCaption, const TClbrLogRecord& record)
{
    // 44 is the row's width: a blank, the eight-character date and " |", then three ten-wide cells
    // with their bars.
    const QString rule = QString(44, QLatin1Char('-'));
    const auto row = [&](const QString& date, double b, double c, double delta) {
        return QLatin1Char(' ') + date + QStringLiteral(" |") + numberCell(b, 10) + numberCell(c, 10) +
               numberCell(delta, 10) + kCrLf;
    };
    WriteLogText(QStringLiteral("Калибровка KAM-3 - ") + chanCaption + kCrLf);
    WriteLogText(QStringLiteral("Диапазоны: ФВ ") + rangeText(record.PhMin) + QStringLiteral("...") +
                 rangeText(record.PhMax) + QStringLiteral(", АЦП ") + rangeText(record.AdcMin) +
                 QStringLiteral("...") + rangeText(record.AdcMax) + kCrLf + kCrLf);
    WriteLogText(QStringLiteral("   Дата   |     B    |     C    |Отн. погр.|") + kCrLf);
    WriteLogText(rule + kCrLf);
    // The first row is the state before: the previous calibration's date and the scanned
    // coefficients. The second row has today's date from the clock and the calculated values.
    WriteLogText(row(PackedDateText(packedOf(record.PrevDate), kNoDate), record.ScanB, record.ScanC, record.ScanDelta));
    WriteLogText(row(FClock().toString(QStringLiteral("dd.MM.yy")), record.CalcB, record.CalcC, record.CalcDelta));
    WriteLogText(rule + kCrLf + kCrLf);
    ++FLogChannelCount;
}

void TClbrLog::LogClbrKAN3(const TKAN3ChanRecord& old, const _TKAN3prm& prm)
{
    const TKAN3ChanRecord& now = *prm.Data;
    // The errors before the calibration are measured by the dialog, not read from the block.
    TKAN3ChanRecord before = old;
    for (int i = 9; i <= 11; ++i)
        before.Slots[i] = now.Slots[i + 3];
    const QString rule = QString(95, QLatin1Char('-'));
    const auto row = [&](const TKAN3ChanRecord& r) {
        QString text = QLatin1Char(' ') + PackedDateText(r.Word(kKAN3SlotDate), kNoDate) + QStringLiteral(" |");
        // Slots 2, 3 and 10 fall under the DAC titles and 0, 1 and 9 under the ADC ones. Slot 11
        // then fills the seventeen-wide channel error column, making 95 characters in all.
        for (int i : {2, 3, 10, 0, 1, 9})
            text += numberCell(r.Single(i), 10);
        return text + numberCell(r.Single(11), 17) + kCrLf;
    };
    WriteLogText(QStringLiteral("Калибровка KAN-3 - ") + prm.Caption + kCrLf);
    WriteLogText(QStringLiteral("Диапазоны: ФВ ") + rangeText(now.Single(7)) + QStringLiteral("...") +
                 rangeText(now.Single(8)) + QStringLiteral(", ЦАП-АЦП ") + rangeText(now.Single(5)) +
                 QStringLiteral("...") + rangeText(now.Single(6)) + kCrLf + kCrLf);
    WriteLogText(QStringLiteral("   Дата   |  B-ЦАП   |  C-ЦАП   |Отн. погр.|  В-АЦП   |   С-АЦП  |Отн. погр.|"
                                "Отн. погр. канала|") +
                 kCrLf);
    WriteLogText(rule + kCrLf);
    WriteLogText(row(before));
    WriteLogText(row(now));
    WriteLogText(rule + kCrLf + kCrLf);
    ++FLogChannelCount;
}

void TClbrLog::LogClbrKHT7(const TKHT7ChanRecord& old, const _TKHT7prm& prm)
{
    constexpr int kEntries = 12;
    const TKHT7ChanRecord& now = *prm.Data;
    QStringList rows[2];
    // At least 8, widened to the longest cell plus its bar, so every cell right-justifies into one
    // shared width.
    int width = 8;
    for (int e = 0; e < kEntries; ++e) {
        const QString cells[2][3] = {
            {shortCell(old.Single(e)), shortCell(old.Single(12 + e)), shortCell(now.Single(36 + e))},
            {shortCell(now.Single(e)), shortCell(now.Single(12 + e)), shortCell(now.Single(24 + e))}};
        for (int r = 0; r < 2; ++r) {
            for (const QString& cell : cells[r]) {
                rows[r] << cell + kBar;
                width = std::max(width, int(cell.size()) + 1);
            }
        }
    }
    QString header = QStringLiteral("  Дата   |");
    for (int e = 0; e < kEntries; ++e) {
        header += padTitle(kht7Title(QStringLiteral("B"), e), width) + padTitle(kht7Title(QStringLiteral("C"), e), width) +
                  padTitle(QStringLiteral(" Погр. |"), width);
    }
    // Begins with a bare LF, as the KWT-7 and parameter entries do.
    WriteLogText(kLf + QStringLiteral("Калибровка KHT-7 - ") + prm.Caption);
    WriteLogText(kCrLf);
    WriteLogText(kCrLf);
    WriteLogText(header + kCrLf);
    const TKHT7ChanRecord* records[2] = {&old, &now};
    for (int r = 0; r < 2; ++r) {
        QString text = PackedDateText(records[r]->Word(kKHT7SlotDate), kNoDate) + QStringLiteral(" |");
        for (const QString& cell : rows[r])
            text += cell.rightJustified(width);
        WriteLogText(text + kCrLf);
    }
    ++FLogChannelCount;
}

void TClbrLog::LogClbrKWT7(const TKWT7ChanRecord& old, const _TKWT7prm& prm)
{
    const TKWT7ChanRecord& now = *prm.Data;
    // The before row takes the old coefficients (slots 0, 1, 4, 5) but its errors from the now
    // record (slots 3 and 7); the after row uses the now record's slots 2 and 6 for its errors.
    const QStringList rows[2] = {
        {shortCell(old.Single(0)), shortCell(old.Single(1)), shortCell(now.Single(3)), shortCell(old.Single(4)),
         shortCell(old.Single(5)), shortCell(now.Single(7))},
        {shortCell(now.Single(0)), shortCell(now.Single(1)), shortCell(now.Single(2)), shortCell(now.Single(4)),
         shortCell(now.Single(5)), shortCell(now.Single(6))}};
    // The width is at least 9, or the longest cell plus one. Each column is centred in width+1
    // characters and followed by "|", so "B" at width 9 gets five blanks in front and four behind.
    int width = 9;
    for (const QStringList& row : rows)
        for (const QString& cell : row)
            width = std::max(width, int(cell.size()) + 1);
    const auto columns = [&](const QStringList& texts) {
        QString line;
        for (const QString& text : texts)
            line += CenterText(text, width + 1) + kBar;
        return line;
    };
    WriteLogText(kLf + QStringLiteral("Калибровка KWT-7 - ") + prm.Caption);
    WriteLogText(kCrLf);
    WriteLogText(kCrLf);
    WriteLogText(QStringLiteral("  Дата   ") +
                 columns({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("Погр."), QStringLiteral("B х.с."),
                          QStringLiteral("C х.с."), QStringLiteral("Погр.")}) +
                 kCrLf);
    const TKWT7ChanRecord* records[2] = {&old, &now};
    for (int r = 0; r < 2; ++r)
        WriteLogText(PackedDateText(records[r]->Word(kKWT7SlotDate), kNoDate) + QStringLiteral(" |") + columns(rows[r]) + kCrLf);
    ++FLogChannelCount;
}

void TClbrLog::LogCfgChan(int kind, const QString& caption, const QString& readText, const QString& writtenText)
{
    // Any kind other than 0 is titled KWT-7.
    const QString title = kind == 0 ? QStringLiteral("Параметры канала KHT-7: ") : QStringLiteral("Параметры канала KWT-7: ");
    WriteLogText(kLf + title + caption + kCrLf + kCrLf);
    WriteLogText(readText + kCrLf);
    WriteLogText(writtenText + kCrLf + kCrLf);
    // A parameter change counts towards the footer's channel total just as a calibration does.
    ++FLogChannelCount;
}

} // namespace service
