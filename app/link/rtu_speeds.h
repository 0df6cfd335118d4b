#pragma once
// The two speeds of the leading blocks' Modbus RTU interfaces as the dialogs list them.
#include <QStringList>

inline QStringList RtuSpeedItems()
{
    return {QStringLiteral("1200"), QStringLiteral("38400")};
}

// The item of each speed.
inline constexpr int kRtuItem1200 = 0;
inline constexpr int kRtuItem38400 = 1;
