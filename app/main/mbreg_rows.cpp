/*
 * Builds a flat array with one row per channel of the line's blocks, holding the display texts in
 * Windows-1251 and the numeric sort keys. Build counts the channels first and allocates once
 * through the virtual AllocateRows. It then fills the rows in slot and channel order and sorts
 * them by block, ascending. HeaderClick, SortDirection and Sort share the sort state FSortByBlock
 * and FSortAscending. CellText converts the stored texts back to QString for the grid.
 */
#include "app/main/mbreg_rows.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <tuple>

#include "platform/text.h"

namespace {

constexpr int32_t kTypeCounter = 65;  // pulse counter: channels named by their place
constexpr int32_t kTypePwm = 67;      // PWM block: channels named by their number

// Copies Windows-1251 text into a row field, cut to the field.
template <size_t N>
void setText(char (&field)[N], const QByteArray& text)
{
    // At most N - 1 bytes are copied, leaving room for the NUL. A 150-byte text in a 100-byte
    // field keeps 99 bytes. Windows-1251 uses one byte per character, so the cut never splits a
    // character.
    const size_t length = std::min(static_cast<size_t>(text.size()), N - 1);
    std::copy_n(text.constData(), length, field);
    field[length] = '\0';
}

template <size_t N>
void setText(char (&field)[N], const QString& text)
{
    setText(field, platform::toCp1251(text));
}

QString pwmChannelName(uint32_t number)
{
    if (number == 0)
        return QStringLiteral("CHC");
    // Number 0 gives "CHC", 1 to 6 give "PWM1" to "PWM6", and 7 gives "DOUT1", 9 gives "DOUT3".
    if (number <= 6)
        return QStringLiteral("PWM%1").arg(number);
    return QStringLiteral("DOUT%1").arg(number - 6);
}

QString genericChannelName(const TChanParams& channel)
{
    static const char letters[] = "DAFIBL";
    // ValType 1 to 6 pick D, A, F, I, B, L in turn; any other ValType gives '?'. ValType 2, an
    // input, Number 0 gives "AIN1".
    const QChar letter = channel.ValType >= 1 && channel.ValType <= 6 ? QChar(letters[channel.ValType - 1]) : QChar('?');
    const QString direction = channel.Dir == kChanIn ? QStringLiteral("IN") : QStringLiteral("OUT");
    return letter + direction + QString::number(static_cast<uint64_t>(channel.Number) + 1);
}

// The keys of a row in the order of comparison, by block or by register.
auto blockKeys(const _TRegRowVal& row)
{
    // Tuples compare field by field: slot, then register, then bit.
    return std::make_tuple(row.Slot, row.Register, row.Bit);
}

auto registerKeys(const _TRegRowVal& row)
{
    return std::make_tuple(row.Register, row.Bit);
}

template <typename Keys>
void sortRows(_TRegRowVal* first, _TRegRowVal* last, Keys keys, bool ascending)
{
    // Descending swaps the arguments of the same comparison. std::sort is not stable, so rows with
    // equal keys can come out in any order.
    if (ascending)
        std::sort(first, last, [&](const _TRegRowVal& a, const _TRegRowVal& b) { return keys(a) < keys(b); });
    else
        std::sort(first, last, [&](const _TRegRowVal& a, const _TRegRowVal& b) { return keys(b) < keys(a); });
}

} // namespace

QString RegChannelName(int32_t blockType, const TChanParams& channel, int32_t index)
{
    if (blockType == kTypePwm)
        return pwmChannelName(channel.Number);
    if (blockType == kTypeCounter)
        return QStringLiteral("COUNT%1").arg(index + 1);
    return genericChannelName(channel);
}

std::unique_ptr<_TRegRowVal[]> TModbusRegisterRows::AllocateRows(size_t count)
{
    // The trailing () zeroes every row, so a text field left unset is an empty string. nothrow
    // yields null instead of throwing. A count of 0 still gives a non-null pointer, so Build
    // succeeds with no rows.
    return std::unique_ptr<_TRegRowVal[]>(new (std::nothrow) _TRegRowVal[count]());
}

bool TModbusRegisterRows::Build(const __TConfigRegisters (&registers)[kLinePositions])
{
    Clear();
    FSortByBlock = true;
    FSortAscending = true;
    size_t count = 0;
    for (const __TConfigRegisters& entry : registers)
        count += static_cast<size_t>(std::max(entry.ChanCount, 0));
    // More rows than a grid can count are as unobtainable as memory.
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    FRows = AllocateRows(count);
    if (!FRows)
        return false;
    FRowCount = static_cast<int32_t>(count);

    _TRegRowVal* row = FRows.get();
    for (int slot = 0; slot < kLinePositions; ++slot) {
        const __TConfigRegisters& entry = registers[slot];
        // Slot 3 with Name "Pump" gives "3: Pump".
        const QString blockText = QString::number(slot) + QStringLiteral(": ") + entry.Name;
        for (int32_t i = 0; i < entry.ChanCount; ++i, ++row) {
            const TChanParams& channel = entry.Chans[i];
            setText(row->BlockText, blockText);
            row->Slot = slot;
            setText(row->ChannelText, RegChannelName(entry.Type, channel, i));
            const int32_t base = channel.Dir == kChanIn ? entry.InBase : entry.OutBase;
            // An input with InBase 100 and RegOffset 4 shows register 105; the +1 makes numbering
            // start at 1.
            row->Register = base + static_cast<int32_t>(channel.RegOffset) + 1;
            setText(row->RegisterText, QString::number(row->Register));
            // The lowest set bit gives the number: BitMask 0x0008 has 3 trailing zeros, so Bit is
            // 4. A mask of 0 marks a word channel, and its BitText stays empty from the zeroing.
            row->Bit = channel.BitMask == 0 ? 0 : std::countr_zero(channel.BitMask) + 1;
            if (row->Bit != 0)
                setText(row->BitText, QString::number(row->Bit));
        }
    }
    Sort();
    return true;
}

void TModbusRegisterRows::Clear()
{
    FRows.reset();
    FRowCount = 0;
}

QString TModbusRegisterRows::CellText(int col, int row) const
{
    // Rows outside 0 to FRowCount - 1, or no rows held, give an empty string.
    if (!FRows || row < 0 || row >= FRowCount)
        return {};
    const _TRegRowVal& values = FRows[static_cast<size_t>(row)];
    const char* const fields[rcCount] = {values.BlockText, values.ChannelText, values.RegisterText, values.BitText};
    if (col < 0 || col >= rcCount)
        return {};
    return platform::fromCp1251(QByteArrayView(fields[col]));
}

bool TModbusRegisterRows::HeaderClick(int sectionIndex)
{
    if (sectionIndex != rcBlock && sectionIndex != rcRegister)
        return false;
    const bool byBlock = sectionIndex == rcBlock;
    // Starting from block ascending, clicking Register gives register ascending. Clicking Register
    // again gives register descending, and then clicking Block gives block descending.
    if (FSortByBlock == byBlock)
        FSortAscending = !FSortAscending;
    FSortByBlock = byBlock;
    Sort();
    return true;
}

TGridSortDirection TModbusRegisterRows::SortDirection(int sectionIndex, TGridSortDirection proposed) const
{
    // Only the section currently sorted by gets a mark from this class.
    const bool sortedHere = (sectionIndex == rcBlock && FSortByBlock) || (sectionIndex == rcRegister && !FSortByBlock);
    if (!sortedHere)
        return proposed;
    return FSortAscending ? gsAscending : gsDescending;
}

void TModbusRegisterRows::Sort()
{
    // Without rows, FRowCount is 0 and there is nothing to sort.
    if (!FRows)
        return;
    _TRegRowVal* first = FRows.get();
    _TRegRowVal* last = first + FRowCount;
    if (FSortByBlock)
        sortRows(first, last, blockKeys, FSortAscending);
    else
        sortRows(first, last, registerKeys, FSortAscending);
}
