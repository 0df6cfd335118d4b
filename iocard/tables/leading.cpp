#include "iocard/card_tables.h"

#include "leadblock/os_model.h"

// The leading blocks have no channels or registers of their own. Their names, type codes
// and (but for KNO-5, whose description is its own) descriptions are those of the models
// the leading-block plug-ins describe, so the two kinds of plug-in cannot disagree.
namespace {
CardTable leadingBlockTable(const OsModel& model, std::string_view description)
{
    return CardTable(model.types.front(), kRoleLeading, model.blockName, description, 0, 0, {});
}

CardTable leadingBlockTable(const OsModel& model)
{
    return leadingBlockTable(model, model.description);
}
} // namespace

const CardTable& cardTableKNO5()
{
    static const CardTable table = leadingBlockTable(
        osModelKno5(), "Блок связи, ведущий блок линейки блоков ZELK, 2xRS-232, RS-485, V.23-1200 bps");
    return table;
}

const CardTable& cardTableKSM3_6()
{
    static const CardTable table = leadingBlockTable(osModelKsm3_6());
    return table;
}

const CardTable& cardTableKSM8()
{
    static const CardTable table = leadingBlockTable(osModelKsm8());
    return table;
}

const CardTable& cardTableKLR27()
{
    static const CardTable table = leadingBlockTable(osModelKlr27());
    return table;
}

const CardTable& cardTableKLRN6()
{
    static const CardTable table = leadingBlockTable(osModelKlrN6());
    return table;
}
