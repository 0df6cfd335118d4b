#pragma once
// How the records of what a link owes its line's blocks are kept in the settings: one section a
// line below "Owed", named by the line, with the leading block's own 0x0881, the configuration
// its leading block reported, and per position the block's type, the operation's channel and,
// for a KAN-3, its set-point output as it was before, the set-points driven and the scan's view.
#include "app/link/owed_line.h"

#include <QString>

#include <optional>
#include <vector>

namespace platform {
class SettingsStore;
}

namespace owedrecords {

inline const QString kSection = QStringLiteral("Owed");
inline const QString kReg0881Name = QStringLiteral("Reg0881");
inline const QString kIdentityName = QStringLiteral("Configuration");

// The section of a line (its name with path separators made harmless).
QString SectionOf(const QString& line);

// A record's value, or none when it is missing or not a 16-bit number.
std::optional<uint16_t> ReadWord(const platform::SettingsStore& store, const QString& section, const QString& name);

std::optional<TOwedLeave> ReadLeave(const platform::SettingsStore& store, const QString& section, int slot);
std::vector<TOwedLeave> ReadLeaves(const platform::SettingsStore& store, const QString& section);
void WriteLeave(platform::SettingsStore& store, const QString& section, const TOwedLeave& leave);
void DeleteLeave(platform::SettingsStore& store, const QString& section, int slot);

// The records of a line other than `section`, by its key below kSection.
TOwedElsewhere ReadElsewhere(const platform::SettingsStore& store, const QString& key);

// A section left with nothing owed goes; the store is written through.
void Tidy(platform::SettingsStore& store, const QString& section);

} // namespace owedrecords
