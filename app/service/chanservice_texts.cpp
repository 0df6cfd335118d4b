#include "app/service/chanservice_texts.h"

#include "app/service/chanservice_frame.h"

namespace service::chantext {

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

const QString kTriedAgain = QStringLiteral("Программа повторит попытку при следующем подключении к линейке.");

} // namespace

QString SetPointNotGiven(int slot, uint16_t value)
{
    return QStringLiteral("Не удалось вернуть выходу AOUT8 блока KAN-3 в позиции %1 значение %2, "
                          "которое он имел до калибровки.\n")
               .arg(slot)
               .arg(value)
           + kTriedAgain;
}

QString OwedPosition(int slot, uint16_t type, std::optional<uint16_t> setPoint)
{
    QString text = QStringLiteral("позиция %1, блок %2: возврат в рабочий режим").arg(slot).arg(BlockName(type));
    if (setPoint)
        text += QStringLiteral(", значение %1 выхода AOUT8").arg(*setPoint);
    return text;
}

QString OwedNotGiven(const QStringList& positions)
{
    return QStringLiteral("Не удалось вернуть блокам линейки то, что осталось незавершенным "
                          "при потере связи:\n")
           + positions.join(QStringLiteral(";\n")) + QStringLiteral(".\n") + kTriedAgain;
}

} // namespace service::chantext
