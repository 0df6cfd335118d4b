/*
 * Decides what the connection dialog needs without its widgets: speed and port mapping, the IP
 * check, and the recent addresses. Those addresses live in the settings section RecentAddrs,
 * written as IpAddr1, IpAddr2 and so on, and read back sorted by that number.
 */
#include "app/link/cprop_form2_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <arpa/inet.h>

#include "app/link/rtu_speeds.h"
#include "platform/settings_store.h"

namespace {
const QString kRecentSection = QStringLiteral("RecentAddrs");
const QString kRecentName = QStringLiteral("IpAddr");

// The position number of a recent-address value name; names of another form go last.
quint64 recentPosition(const QString& name)
{
    // At most 18 digits, so the number fits quint64. "IpAddr2" gives 2 and "ipaddr10" gives 10.
    // Names that do not match get the maximum and sort after all numbered ones, keeping their
    // order among themselves.
    static const QRegularExpression pattern(QStringLiteral("^IpAddr(\\d{1,18})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toULongLong() : ~quint64(0);
}
} // namespace

int TprnFormRules::speedIndex(uint8_t speedCode)
{
    return speedCode == kSpeed1200 ? kRtuItem1200 : kRtuItem38400;
}

uint8_t TprnFormRules::speedCode(int speedIndex)
{
    return speedIndex == kRtuItem1200 ? kSpeed1200 : kSpeed38400;
}

QStringList TprnFormRules::portItems()
{
    QStringList items;
    for (int n = 1; n <= kPortCount; ++n)
        items << QStringLiteral("COM%1").arg(n);
    return items;
}

int TprnFormRules::portIndex(const QString& portName)
{
    bool ok = false;
    // The first three characters are skipped whatever they are: "COM12" gives index 11, while
    // "COM0", "COM300" or an empty name give 0.
    const int n = portName.mid(3).toInt(&ok, 10);
    return ok && n >= 1 && n <= kPortCount ? n - 1 : 0;
}

bool TprnFormRules::CheckIpAddr(const QString& text)
{
    const in_addr_t address = ::inet_addr(text.toLatin1().constData());
    if (address == 0 || address == INADDR_NONE)
        return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    static const QRegularExpression decimalPart(QStringLiteral("^[0-9]{1,3}$"));
    for (const QString& part : parts)
        if (!decimalPart.match(part).hasMatch() || part.toInt() > 254)
            return false;
    const int first = parts[0].toInt();
    return first != 127 && first != 254;
}

QString TprnFormRules::ipAddrError(const QString& text)
{
    return text + QStringLiteral(" - неверное значение IP-адреса.");
}

QStringList TprnFormRules::readRecentAddrs(const platform::SettingsStore& store)
{
    QStringList names = store.valueNames(kRecentSection);
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return recentPosition(a) < recentPosition(b); });
    QStringList addresses;
    for (const QString& name : names) {
        const QString value = store.readString(kRecentSection, name);
        if (!value.isEmpty())
            addresses << value;
    }
    return addresses;
}

QStringList TprnFormRules::withRecentFirst(QStringList list, const QString& text)
{
    // Every copy of the text is removed, so it appears exactly once, first.
    list.removeAll(text);
    list.prepend(text);
    return list;
}

void TprnFormRules::writeRecentAddrs(platform::SettingsStore& store, const QStringList& list)
{
    // The section is cleared first so that numbered names beyond the new list's length do not
    // survive.
    store.deleteSection(kRecentSection);
    for (qsizetype i = 0; i < list.size(); ++i)
        store.writeString(kRecentSection, kRecentName + QString::number(i + 1), list[i]);
    store.flush();
}
