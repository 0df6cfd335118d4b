/*
 * Builds the text of what a record owes the block at a position, from its slot, type code and
 * optional set-point value. The four known type codes give the block's name. Any other code is
 * shown as its number, for example 50.
 */
#include "app/link/linktexts.h"

#include "app/link/cardcommands.h"

namespace LinkTexts {

namespace {

QString BlockName(uint16_t type)
{
    switch (type) {
    case kTypeKAM3: return QStringLiteral("KAM-3");
    case kTypeKAN3: return QStringLiteral("KAN-3");
    case kTypeKHT7: return QStringLiteral("KHT-7");
    case kTypeKWT7: return QStringLiteral("KWT-7");
    default: return QStringLiteral("с кодом типа %1").arg(type);
    }
}

} // namespace

QString OwedPosition(int slot, uint16_t type, std::optional<uint16_t> setPoint)
{
    QString text = QStringLiteral("позиция %1, блок %2: возврат в рабочий режим").arg(slot).arg(BlockName(type));
    if (setPoint)
        text += QStringLiteral(", значение %1 выхода AOUT8").arg(*setPoint);
    return text;
}

} // namespace LinkTexts
