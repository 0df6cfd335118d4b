#pragma once
// The blocks of the simulated line as the walk reads them: a position's name for a report, whether
// the block is in a service mode of its own (calibration, parameters), and its leave, which a
// channel operation owes it: the pair (0, CmdLeave) at the command outputs O and O+1 of KAM-3,
// KHT-7 and KWT-7, the single CmdLeave at KAN-3's service output O+8.
#include "tests/sim/line.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace walker {

// KAN-3's set-point output and service output, from its first output register.
constexpr int kKan3SetPoint = 7;
constexpr int kKan3Service = 8;

// A register or word as the reports show it: 0x0881.
QString Hex(uint16_t v);
// "position 5 (KAN-3)".
QString PositionName(const zelksim::Line& line, int position);
bool InService(zelksim::Line& line, int position);
bool IsKan3(const zelksim::Line& line, int position);

// The leave of the block in the position: its first output and its words; none for a block
// without a service side.
struct Leave {
    int first = 0;
    std::vector<uint16_t> words;
};
std::optional<Leave> LeaveOf(zelksim::Line& line, int position);

// The position whose output area holds the register, or -1.
int OutputPosition(const zelksim::Line& line, uint16_t reg);

} // namespace walker
