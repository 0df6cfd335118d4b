/*
 * Stores and reads the per-line records in the settings store under value names made of a prefix
 * and a position number, such as "Block3" or "DrivenBefore3". ReadLeave rebuilds a TOwedLeave from
 * these values, and a position has a record only while its Block value holds a 16-bit number.
 * WriteLeave writes every value and deletes those the record leaves empty, so a rewrite never
 * keeps a stale set-point, driven word or scan. ReadLeaves and ReadElsewhere look at positions 0
 * to 15 of one section, and Tidy removes a section once only its configuration is left.
 */
#include "app/link/owed_records.h"

#include "platform/settings_store.h"

#include <QByteArray>

namespace owedrecords {

namespace {

// ReadLeaves lists only positions 0 to 15.
constexpr int kPositions = 16;  // positions of a line

const QString kBlockPrefix = QStringLiteral("Block");
const QString kChannelPrefix = QStringLiteral("Channel");
const QString kSetPointPrefix = QStringLiteral("SetPoint");
const QString kDrivenPrefix = QStringLiteral("Driven");
const QString kDrivenBeforePrefix = QStringLiteral("DrivenBefore");
const QString kScanPrefix = QStringLiteral("Scan");

// Name(kDrivenPrefix, 3) gives "Driven3"; "DrivenBefore3" is a separate name, because names are
// compared whole.
QString Name(const QString& prefix, int slot)
{
    return prefix + QString::number(slot);
}

// The scan's view as hexadecimal text, four digits a word.
QString ScanText(const TScanView& view)
{
    QString text;
    // Each word is padded to four lowercase hex digits, so eight words always give 32 characters,
    // and 0x00A1 becomes "00a1". ScanOf depends on this fixed width.
    for (const uint16_t word : view)
        text += QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0'));
    return text;
}

// A text of any length other than 32, or any group of four that toUShort cannot read as hex, gives
// no view, so a malformed scan reads as never scanned instead of spoiling the record.
std::optional<TScanView> ScanOf(const QString& text)
{
    TScanView view{};
    if (text.size() != int(view.size()) * 4)
        return std::nullopt;
    for (size_t k = 0; k < view.size(); ++k) {
        bool ok = false;
        view[k] = uint16_t(text.mid(int(k) * 4, 4).toUShort(&ok, 16));
        if (!ok)
            return std::nullopt;
    }
    return view;
}

} // namespace

// Both kinds of slash become underscores so a line name cannot open a subsection of its own:
// "COM1-5" gives "Owed\COM1-5" and "a/b" gives "Owed\a_b".
QString SectionOf(const QString& line)
{
    QString key = line;
    key.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return kSection + QLatin1Char('\\') + key;
}

// The default -1 marks a missing value; it and anything above 0xFFFF give none, so a stored 65536
// reads as absent instead of as 0.
std::optional<uint16_t> ReadWord(const platform::SettingsStore& store, const QString& section, const QString& name)
{
    const int value = store.readInteger(section, name, -1);
    if (value < 0 || value > 0xFFFF)
        return std::nullopt;
    return uint16_t(value);
}

// The Block value alone decides whether the position has a record, and a missing channel reads as
// 0. A driven word is appended only when present, so with Driven missing and DrivenBefore present,
// DrivenBefore becomes Driven.front().
std::optional<TOwedLeave> ReadLeave(const platform::SettingsStore& store, const QString& section, int slot)
{
    const std::optional<uint16_t> type = ReadWord(store, section, Name(kBlockPrefix, slot));
    if (!type)
        return std::nullopt;
    TOwedLeave leave = OwedLeave(slot, *type, ReadWord(store, section, Name(kSetPointPrefix, slot)));
    leave.Channel = ReadWord(store, section, Name(kChannelPrefix, slot)).value_or(0);
    for (const QString& prefix : {kDrivenPrefix, kDrivenBeforePrefix})
        if (const std::optional<uint16_t> driven = ReadWord(store, section, Name(prefix, slot)))
            leave.Driven.push_back(*driven);
    leave.Scan = ScanOf(store.readString(section, Name(kScanPrefix, slot)));
    return leave;
}

std::vector<TOwedLeave> ReadLeaves(const platform::SettingsStore& store, const QString& section)
{
    std::vector<TOwedLeave> leaves;
    for (int slot = 0; slot < kPositions; ++slot)
        if (std::optional<TOwedLeave> leave = ReadLeave(store, section, slot))
            leaves.push_back(std::move(*leave));
    return leaves;
}

// Type and channel are always written. Driven[0] goes to "Driven" and Driven[1] to "DrivenBefore",
// and anything past two is not stored: {5, 4, 3} keeps 5 and 4. Nothing is flushed here; each
// caller flushes.
void WriteLeave(platform::SettingsStore& store, const QString& section, const TOwedLeave& leave)
{
    const int slot = leave.Slot;
    store.writeInteger(section, Name(kBlockPrefix, slot), leave.Type);
    store.writeInteger(section, Name(kChannelPrefix, slot), leave.Channel);
    if (leave.SetPoint)
        store.writeInteger(section, Name(kSetPointPrefix, slot), *leave.SetPoint);
    else
        store.deleteValue(section, Name(kSetPointPrefix, slot));
    const QString driven[] = {Name(kDrivenPrefix, slot), Name(kDrivenBeforePrefix, slot)};
    for (size_t k = 0; k < 2; ++k) {
        if (k < leave.Driven.size())
            store.writeInteger(section, driven[k], leave.Driven[k]);
        else
            store.deleteValue(section, driven[k]);
    }
    if (leave.Scan)
        store.writeString(section, Name(kScanPrefix, slot), ScanText(*leave.Scan));
    else
        store.deleteValue(section, Name(kScanPrefix, slot));
}

// Removes all six values of the position without flushing. The callers follow it with Tidy, which
// flushes.
void DeleteLeave(platform::SettingsStore& store, const QString& section, int slot)
{
    for (const QString& prefix :
         {kBlockPrefix, kChannelPrefix, kSetPointPrefix, kDrivenPrefix, kDrivenBeforePrefix, kScanPrefix})
        store.deleteValue(section, Name(prefix, slot));
}

// The key as listed below kSection becomes the record's Line, and SectionOf gives the section it
// is read from.
TOwedElsewhere ReadElsewhere(const platform::SettingsStore& store, const QString& key)
{
    const QString section = SectionOf(key);
    return {key, ReadWord(store, section, kReg0881Name), ReadLeaves(store, section)};
}

// The section goes only when its value names are exactly the configuration; a section with no
// values at all, or with any record left, stays. The store is flushed either way.
void Tidy(platform::SettingsStore& store, const QString& section)
{
    if (store.valueNames(section) == QStringList{kIdentityName})
        store.deleteSection(section);
    store.flush();
}

} // namespace owedrecords
