#pragma once
// What the connection dialog decides without its widgets: the lists it shows, how the caller's
// link settings select their items, the IP address check, what OK writes back, and the recent
// IP addresses kept in the settings.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace platform {
class SettingsStore;
}

struct TprnFormRules {
    // Link types: Modbus RTU over a COM port, Modbus TCP; 0 when cancelled.
    static constexpr int kComLink = 100;
    static constexpr int kTcpLink = 300;
    static constexpr int kPortCount = 255;
    // The caller's buffers (characters with the terminating NUL).
    static constexpr int kComNameSize = 10;
    static constexpr int kIpAddrSize = 20;

    // Speed codes and the items of the speed list.
    static constexpr uint8_t kSpeed1200 = 3;
    static constexpr uint8_t kSpeed38400 = 9;
    static int speedIndex(uint8_t speedCode);
    static uint8_t speedCode(int speedIndex);

    // "COM1" to "COM255", and the item a port name selects: port n for n from 1 to 255,
    // read from the digits after the first three characters, else the first item.
    static QStringList portItems();
    static int portIndex(const QString& portName);

    // A link type of 200 or more is Modbus TCP.
    static bool isTcp(int linkType) { return linkType >= 200; }

    // A leading block's IPv4 address as the user may type it: four decimal parts of 1 to 3
    // characters, each 0 to 254, not 0.0.0.0, and the first part neither 127 nor 254.
    static bool CheckIpAddr(const QString& text);
    static QString ipAddrError(const QString& text);

    // The recent addresses, most recent first: the section's values in the order of the number
    // after "IpAddr" (IpAddr2 before IpAddr10), empty ones dropped.
    static QStringList readRecentAddrs(const platform::SettingsStore& store);
    // The text moved (or added) to the front of the list.
    static QStringList withRecentFirst(QStringList list, const QString& text);
    // The section rewritten as IpAddr1, IpAddr2, ... from the list.
    static void writeRecentAddrs(platform::SettingsStore& store, const QStringList& list);
};

// The texts of the connection dialog.
struct TprnFormTexts {
    static inline const QString Caption = QStringLiteral("Соединение");
    static inline const QString LinkGroup = QStringLiteral(" Тип подключения ");
    static inline const QString ComButton = QStringLiteral("&COM-порт");
    static inline const QString TcpButton = QStringLiteral("&TCP/IP");
    static inline const QString ParamsGroup = QStringLiteral(" Параметры ");
    static inline const QString PortLabel = QStringLiteral("COM-&порт:");
    static inline const QString SpeedLabel = QStringLiteral("&Скорость:");
    static inline const QString AddressLabel = QStringLiteral("&Адрес:");
    static inline const QString IpLabel = QStringLiteral("IP-&адрес:");
};
