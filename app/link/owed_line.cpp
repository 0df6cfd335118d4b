#include "app/link/owed_line.h"

#include "app/link/mbfunc.h"
#include "platform/settings_store.h"

#include <mutex>

namespace {

// The worker and the window both change the records: one change at a time, each written
// through at once.
std::mutex g_recordsMutex;

constexpr int kPositions = 16;  // positions of a line

const QString kReg0881Name = QStringLiteral("Reg0881");
const QString kBlockPrefix = QStringLiteral("Block");
const QString kSetPointPrefix = QStringLiteral("SetPoint");

QString BlockName(int slot)
{
    return kBlockPrefix + QString::number(slot);
}

QString SetPointName(int slot)
{
    return kSetPointPrefix + QString::number(slot);
}

// A record's value, or none when it is missing or not a 16-bit number.
std::optional<uint16_t> ReadWord(const platform::SettingsStore& store, const QString& section, const QString& name)
{
    const int value = store.readInteger(section, name, -1);
    if (value < 0 || value > 0xFFFF)
        return std::nullopt;
    return uint16_t(value);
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
    section_ = QStringLiteral("Owed\\") + key;
}

uint16_t TOwedLine::Read0881(uint16_t value)
{
    std::lock_guard lock(g_recordsMutex);
    platform::SettingsStore store;
    if (value != kServiceValue0881) {
        // The block's own value: it replaces whatever was kept for the line.
        unknown_.store(false);
        store.writeInteger(section_, kReg0881Name, value);
        store.flush();
        return value;
    }
    // The service value is never kept: it is what the block holds while it is owed its own.
    const std::optional<uint16_t> owed = ReadWord(store, section_, kReg0881Name);
    unknown_.store(!owed);
    return owed.value_or(value);
}

void TOwedLine::Written0881()
{
    std::lock_guard lock(g_recordsMutex);
    platform::SettingsStore store;
    if (store.deleteValue(section_, kReg0881Name))
        store.flush();
}

std::optional<uint16_t> TOwedLine::Owed0881() const
{
    std::lock_guard lock(g_recordsMutex);
    const platform::SettingsStore store;
    return ReadWord(store, section_, kReg0881Name);
}

void TOwedLine::OweLeave(const TOwedLeave& leave)
{
    std::lock_guard lock(g_recordsMutex);
    platform::SettingsStore store;
    const std::optional<uint16_t> keptType = ReadWord(store, section_, BlockName(leave.Slot));
    const bool keptSetPoint = keptType && ReadWord(store, section_, SetPointName(leave.Slot));
    if (keptType == leave.Type && (keptSetPoint || !leave.SetPoint))
        return;
    store.writeInteger(section_, BlockName(leave.Slot), leave.Type);
    if (leave.SetPoint && !keptSetPoint)
        store.writeInteger(section_, SetPointName(leave.Slot), *leave.SetPoint);
    store.flush();
}

void TOwedLine::Settle(int slot)
{
    std::lock_guard lock(g_recordsMutex);
    platform::SettingsStore store;
    store.deleteValue(section_, BlockName(slot));
    store.deleteValue(section_, SetPointName(slot));
    store.flush();
}

std::vector<TOwedLeave> TOwedLine::Leaves() const
{
    std::lock_guard lock(g_recordsMutex);
    const platform::SettingsStore store;
    std::vector<TOwedLeave> leaves;
    for (int slot = 0; slot < kPositions; ++slot) {
        const std::optional<uint16_t> type = ReadWord(store, section_, BlockName(slot));
        if (!type)
            continue;
        leaves.push_back({slot, *type, ReadWord(store, section_, SetPointName(slot))});
    }
    return leaves;
}
