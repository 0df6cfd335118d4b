#include "app/service/setvalform_rules.h"

#include "common/strtoint.h"

namespace service {

TformSetValRules::Kind TformSetValRules::KindOf(int32_t valType)
{
    switch (valType) {
    case 1: return Kind::Discrete;
    case 2:
    case 4: return Kind::Word;
    default: return Kind::None;
    }
}

uint16_t TformSetValRules::ShownValue(Kind kind, uint16_t current, uint16_t mask)
{
    if (kind == Kind::Discrete)
        return (current & mask) != 0 ? 1 : 0;
    return current;
}

std::optional<uint16_t> TformSetValRules::Parse(Kind kind, const QString& text)
{
    if (kind == Kind::Discrete) {
        if (text == QLatin1String("0") || text == QLatin1String("1"))
            return uint16_t(text == QLatin1String("1"));
        return std::nullopt;
    }
    // A word goes to the physical output as typed: only what one register holds, read as
    // signed or unsigned, is taken; anything wider would reach the output as another number.
    const std::optional<int32_t> value = StrToIntSyntax(text);
    if (!value || *value < -32768 || *value > 65535)
        return std::nullopt;
    return uint16_t(uint32_t(*value) & 0xFFFF);
}

uint16_t TformSetValRules::Result(Kind kind, uint16_t current, uint16_t mask, uint16_t newValue)
{
    if (kind == Kind::Discrete)
        return newValue != 0 ? uint16_t(current | mask) : uint16_t(current & ~mask);
    return newValue;
}

QString TformSetValRules::RefusalText(Kind kind)
{
    return kind == Kind::Discrete ? TformSetValTexts::DiscreteRefused : TformSetValTexts::WordRefused;
}

} // namespace service
