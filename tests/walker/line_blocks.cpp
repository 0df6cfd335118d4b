/*
 * Answers the walk's questions about positions of a simulated line from the block type, the card
 * table, the slot layout and a downcast of the block inside withBlock. Only pair blocks and KAN-3
 * blocks are told apart; any other block reads as not in service and without a leave.
 */
#include "tests/walker/line_blocks.h"

#include "app/link/cardcommands.h"
#include "iocard/card_tables.h"
#include "tests/sim/service_blocks.h"

namespace walker {

QString Hex(uint16_t v)
{
    // Pads to four upper-case digits, so 0xab gives "0x00AB".
    return QStringLiteral("0x") + QString::number(v, 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

QString PositionName(const zelksim::Line& line, int position)
{
    const uint16_t type = line.type(position);
    const CardTable* table = cardTableByType(type);
    return QStringLiteral("position %1 (%2)")
        .arg(position)
        .arg(table ? QString::fromLatin1(table->params.Name) : QStringLiteral("type %1").arg(type));
}

bool InService(zelksim::Line& line, int position)
{
    bool service = false;
    // An out-of-range position returns false before withBlock is reached.
    if (position < 0 || position >= zelksim::kPositions) return false;
    line.withBlock(position, [&](zelksim::Block& b) {
        if (auto* pair = dynamic_cast<zelksim::PairBlock*>(&b)) service = pair->inService();
        else if (auto* kan3 = dynamic_cast<zelksim::Kan3Block*>(&b)) service = kan3->inService();
    });
    return service;
}

bool IsKan3(const zelksim::Line& line, int position)
{
    return line.type(position) == zelksim::kTypeKAN3;
}

std::optional<Leave> LeaveOf(zelksim::Line& line, int position)
{
    std::optional<Leave> leave;
    line.withBlock(position, [&](zelksim::Block& b) {
        if (dynamic_cast<zelksim::PairBlock*>(&b)) leave = Leave{0, {0, CmdLeave}};
        else if (dynamic_cast<zelksim::Kan3Block*>(&b)) leave = Leave{kKan3Service, {CmdLeave}};
    });
    return leave;
}

int OutputPosition(const zelksim::Line& line, uint16_t reg)
{
    for (int p = 0; p < zelksim::kPositions; ++p) {
        const zelksim::SlotLayout l = line.layout(p);
        // The first position whose half-open range holds reg wins: with outStart 16 and outCount
        // 8, registers 16 to 23 match.
        if (reg >= l.outStart && reg < l.outStart + l.outCount) return p;
    }
    return -1;
}

} // namespace walker
