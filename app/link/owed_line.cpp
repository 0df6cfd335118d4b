#include "app/link/owed_line.h"

#include "app/link/mbfunc.h"
#include "platform/settings_store.h"

#include <mutex>

namespace {

// The worker and the window both change the records, of one line or, taking another's over, of
// two: one change at a time, each written through at once.
std::mutex g_recordsMutex;

constexpr int kPositions = 16;  // positions of a line

const QString kRecordsSection = QStringLiteral("Owed");
const QString kReg0881Name = QStringLiteral("Reg0881");
const QString kIdentityName = QStringLiteral("Configuration");
const QString kBlockPrefix = QStringLiteral("Block");
const QString kChannelPrefix = QStringLiteral("Channel");
const QString kSetPointPrefix = QStringLiteral("SetPoint");
const QString kDrivenPrefix = QStringLiteral("Driven");
const QString kDrivenBeforePrefix = QStringLiteral("DrivenBefore");

QString Name(const QString& prefix, int slot)
{
    return prefix + QString::number(slot);
}

QString SectionOf(const QString& key)
{
    return kRecordsSection + QLatin1Char('\\') + key;
}

// A record's value, or none when it is missing or not a 16-bit number.
std::optional<uint16_t> ReadWord(const platform::SettingsStore& store, const QString& section, const QString& name)
{
    const int value = store.readInteger(section, name, -1);
    if (value < 0 || value > 0xFFFF)
        return std::nullopt;
    return uint16_t(value);
}

std::optional<TOwedLeave> ReadLeave(const platform::SettingsStore& store, const QString& section, int slot)
{
    const std::optional<uint16_t> type = ReadWord(store, section, Name(kBlockPrefix, slot));
    if (!type)
        return std::nullopt;
    TOwedLeave leave{slot, *type, ReadWord(store, section, Name(kChannelPrefix, slot)).value_or(0),
                     ReadWord(store, section, Name(kSetPointPrefix, slot)), {}};
    for (const QString& prefix : {kDrivenPrefix, kDrivenBeforePrefix})
        if (const std::optional<uint16_t> driven = ReadWord(store, section, Name(prefix, slot)))
            leave.Driven.push_back(*driven);
    return leave;
}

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
}

void DeleteLeave(platform::SettingsStore& store, const QString& section, int slot)
{
    for (const QString& prefix : {kBlockPrefix, kChannelPrefix, kSetPointPrefix, kDrivenPrefix, kDrivenBeforePrefix})
        store.deleteValue(section, Name(prefix, slot));
}

std::vector<TOwedLeave> ReadLeaves(const platform::SettingsStore& store, const QString& section)
{
    std::vector<TOwedLeave> leaves;
    for (int slot = 0; slot < kPositions; ++slot)
        if (std::optional<TOwedLeave> leave = ReadLeave(store, section, slot))
            leaves.push_back(std::move(*leave));
    return leaves;
}

// The configuration as the leading block reports it: every word of its line status block but the
// first two, which the program does not interpret and which need not stay the same.
QString Identity(const TMbLineStatus& status)
{
    static_assert(sizeof(TMbLineStatus) == 170);
    const auto* bytes = reinterpret_cast<const char*>(&status);
    return QString::fromLatin1(QByteArray(bytes + 4, sizeof status - 4).toHex());
}

// The records of another line are this line's from now on; what this line keeps already stays.
void TakeOver(platform::SettingsStore& store, const QString& from, const QString& to)
{
    if (!store.valueExists(to, kReg0881Name))
        if (const std::optional<uint16_t> own = ReadWord(store, from, kReg0881Name))
            store.writeInteger(to, kReg0881Name, *own);
    for (const TOwedLeave& leave : ReadLeaves(store, from))
        if (!ReadLeave(store, to, leave.Slot))
            WriteLeave(store, to, leave);
    store.deleteSection(from);
}

// A section left with nothing owed goes.
void Tidy(platform::SettingsStore& store, const QString& section)
{
    if (store.valueNames(section) == QStringList{kIdentityName})
        store.deleteSection(section);
    store.flush();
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

TOwedLine::TOwedLine(QString line) : line_(std::move(line))
{
    // Each line is one section of its own below the records' section.
    QString key = line_;
    key.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    section_ = SectionOf(key);
}

uint16_t TOwedLine::Read0881(uint16_t value, const TMbLineStatus& status)
{
    std::lock_guard lock(g_recordsMutex);
    platform::SettingsStore store;
    identity_ = Identity(status);
    for (const QString& key : store.sectionNames(kRecordsSection)) {
        const QString other = SectionOf(key);
        if (other != section_ && store.readString(other, kIdentityName) == identity_)
            TakeOver(store, other, section_);
    }
    std::optional<uint16_t> owed = ReadWord(store, section_, kReg0881Name);
    if (value != kServiceValue0881) {
        // The block's own value: it replaces whatever was kept for the line.
        store.writeInteger(section_, kReg0881Name, value);
        owed = value;
    }
    // The service value is never kept: it is what the block holds while it is owed its own.
    unknown_.store(!owed);
    if (store.sectionExists(section_))
        store.writeString(section_, kIdentityName, identity_);
    store.flush();
    return owed.value_or(value);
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
}

std::vector<TOwedLeave> TOwedLine::Leaves() const
{
    std::lock_guard lock(g_recordsMutex);
    const platform::SettingsStore store;
    return ReadLeaves(store, section_);
}

std::vector<TOwedElsewhere> TOwedLine::KeptElsewhere() const
{
    std::lock_guard lock(g_recordsMutex);
    const platform::SettingsStore store;
    std::vector<TOwedElsewhere> kept;
    for (const QString& key : store.sectionNames(kRecordsSection)) {
        const QString section = SectionOf(key);
        if (section == section_)
            continue;
        TOwedElsewhere other{key, store.valueExists(section, kReg0881Name), {}};
        for (const TOwedLeave& leave : ReadLeaves(store, section))
            other.Slots.push_back(leave.Slot);
        if (other.Reg0881 || !other.Slots.empty())
            kept.push_back(std::move(other));
    }
    return kept;
}
