#include "app/link/owed_line.h"

#include "app/link/owed_records.h"
#include "platform/settings_store.h"

#include <mutex>

using namespace owedrecords;

namespace {

// The worker and the window both change the records, of one line or, moving another's here, of
// two: one change at a time, each written through at once.
std::mutex g_recordsMutex;

// The configuration as the leading block reports it: every word of its line status block but the
// first two, which the program does not interpret and which need not stay the same.
QString Identity(const TMbLineStatus& status)
{
    static_assert(sizeof(TMbLineStatus) == 170);
    const auto* bytes = reinterpret_cast<const char*>(&status);
    return QString::fromLatin1(QByteArray(bytes + 4, sizeof status - 4).toHex());
}

} // namespace

QString TOwedLine::RtuLine(const QString& comName, uint8_t rtuAddr)
{
    return comName + QLatin1Char('-') + QString::number(rtuAddr);
}

QString TOwedLine::TcpLine(const QString& ipAddr)
{
    return QStringLiteral("TCP-") + ipAddr;
}

TOwedLine::TOwedLine(QString line) : line_(std::move(line)), section_(SectionOf(line_)) {}

uint16_t TOwedLine::Read0881(uint16_t value, const TMbLineStatus& status)
{
    std::lock_guard lock(g_recordsMutex);
    platform::SettingsStore store;
    identity_ = Identity(status);
    std::optional<uint16_t> owed = ReadWord(store, section_, kReg0881Name);
    if (value != kServiceValue0881) {
        // The block's own value: it replaces whatever was kept for the line.
        store.writeInteger(section_, kReg0881Name, value);
        owed = value;
    }
    // The service value is never kept: it is what the block holds while it is owed its own.
    unknown_.store(!owed);
    leave0881_.store(owed.value_or(value));
    if (store.sectionExists(section_))
        store.writeString(section_, kIdentityName, identity_);
    store.flush();
    return leave0881_.load();
}

void TOwedLine::Written0881()
{
    std::lock_guard lock(g_recordsMutex);
    platform::SettingsStore store;
    if (store.deleteValue(section_, kReg0881Name))
        Tidy(store, section_);
}

std::optional<uint16_t> TOwedLine::Owed0881() const
{
    std::lock_guard lock(g_recordsMutex);
    const platform::SettingsStore store;
    return ReadWord(store, section_, kReg0881Name);
}

std::vector<TOwedElsewhere> TOwedLine::SameConfiguration() const
{
    std::lock_guard lock(g_recordsMutex);
    const platform::SettingsStore store;
    std::vector<TOwedElsewhere> same;
    if (identity_.isEmpty())
        return same;
    for (const QString& key : store.sectionNames(kSection)) {
        const QString section = SectionOf(key);
        if (section == section_ || store.readString(section, kIdentityName) != identity_)
            continue;
        TOwedElsewhere other = ReadElsewhere(store, key);
        if (other.Reg0881 || !other.Leaves.empty())
            same.push_back(std::move(other));
    }
    return same;
}

void TOwedLine::MoveHere(const QString& other)
{
    std::lock_guard lock(g_recordsMutex);
    platform::SettingsStore store;
    const QString from = SectionOf(other);
    if (from == section_)
        return;
    // A value the block showed of its own replaces what the other line kept; so does what this
    // line keeps already.
    if (!store.valueExists(section_, kReg0881Name))
        if (const std::optional<uint16_t> own = ReadWord(store, from, kReg0881Name))
            store.writeInteger(section_, kReg0881Name, *own);
    for (const TOwedLeave& leave : ReadLeaves(store, from))
        if (!ReadLeave(store, section_, leave.Slot))
            WriteLeave(store, section_, leave);
    store.deleteSection(from);
    if (!identity_.isEmpty() && store.sectionExists(section_))
        store.writeString(section_, kIdentityName, identity_);
    store.flush();
    if (const std::optional<uint16_t> owed = ReadWord(store, section_, kReg0881Name)) {
        leave0881_.store(*owed);
        unknown_.store(false);
    }
}

std::vector<TOwedElsewhere> TOwedLine::KeptElsewhere() const
{
    std::lock_guard lock(g_recordsMutex);
    const platform::SettingsStore store;
    std::vector<TOwedElsewhere> kept;
    for (const QString& key : store.sectionNames(kSection)) {
        if (SectionOf(key) == section_)
            continue;
        TOwedElsewhere other = ReadElsewhere(store, key);
        if (other.Reg0881 || !other.Leaves.empty())
            kept.push_back(std::move(other));
    }
    return kept;
}

TOwedLeave TOwedLine::OweLeave(const TOwedLeave& leave)
{
    std::lock_guard lock(g_recordsMutex);
    platform::SettingsStore store;
    TOwedLeave kept = leave;
    if (const std::optional<TOwedLeave> earlier = ReadLeave(store, section_, leave.Slot);
        earlier && earlier->Type == leave.Type && earlier->SetPoint) {
        // Still owed from before: what this operation read is what an earlier one left.
        kept.SetPoint = earlier->SetPoint;
        kept.Driven = earlier->Driven;
    }
    WriteLeave(store, section_, kept);
    if (!identity_.isEmpty())
        store.writeString(section_, kIdentityName, identity_);
    store.flush();
    if (!kept.Driven.empty())
        lastDriven_[leave.Slot] = kept.Driven.front();
    else
        lastDriven_.erase(leave.Slot);
    lastScan_.erase(leave.Slot);
    return kept;
}

void TOwedLine::Drove(int slot, uint16_t setPoint)
{
    std::lock_guard lock(g_recordsMutex);
    const auto last = lastDriven_.find(slot);
    if (last != lastDriven_.end() && last->second == setPoint)
        return;
    platform::SettingsStore store;
    std::optional<TOwedLeave> leave = ReadLeave(store, section_, slot);
    if (!leave || !leave->SetPoint)
        return;
    leave->Driven.insert(leave->Driven.begin(), setPoint);
    leave->Driven.resize(std::min<size_t>(leave->Driven.size(), 2));
    WriteLeave(store, section_, *leave);
    store.flush();
    lastDriven_[slot] = setPoint;
}

void TOwedLine::Scanned(int slot, const TScanView& view)
{
    std::lock_guard lock(g_recordsMutex);
    const auto last = lastScan_.find(slot);
    if (last != lastScan_.end() && last->second == view)
        return;
    platform::SettingsStore store;
    std::optional<TOwedLeave> leave = ReadLeave(store, section_, slot);
    if (!leave)
        return;
    leave->Scan = view;
    WriteLeave(store, section_, *leave);
    store.flush();
    lastScan_[slot] = view;
}

void TOwedLine::DropSetPoint(int slot)
{
    std::lock_guard lock(g_recordsMutex);
    platform::SettingsStore store;
    std::optional<TOwedLeave> leave = ReadLeave(store, section_, slot);
    if (!leave || !leave->SetPoint)
        return;
    leave->SetPoint.reset();
    leave->Driven.clear();
    WriteLeave(store, section_, *leave);
    store.flush();
    lastDriven_.erase(slot);
}

void TOwedLine::Settle(int slot)
{
    std::lock_guard lock(g_recordsMutex);
    platform::SettingsStore store;
    DeleteLeave(store, section_, slot);
    Tidy(store, section_);
    lastDriven_.erase(slot);
    lastScan_.erase(slot);
}

std::vector<TOwedLeave> TOwedLine::Leaves() const
{
    std::lock_guard lock(g_recordsMutex);
    const platform::SettingsStore store;
    return ReadLeaves(store, section_);
}
