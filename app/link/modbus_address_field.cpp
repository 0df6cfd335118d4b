/*
 * Keeps the address text and a position clamped to kMin..kMax. Text that parses to an in-range
 * decimal number overrides the position; any other text leaves the last valid position in force.
 * Steps and exits rewrite the text from the clamped position.
 */
#include "app/link/modbus_address_field.h"

#include <algorithm>

int ModbusAddressField::parse(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // -1 marks non-decimal or out-of-range text, such as "12a".
    return ok && value >= kMin && value <= kMax ? value : -1;
}

QString ModbusAddressField::errorText(const QString& text)
{
    return text + QStringLiteral(" - неверное значение Modbus адреса.");
}

QString ModbusAddressField::load(int address)
{
    position_ = std::clamp(address, kMin, kMax);
    const QString text = QString::number(address);
    change(text);
    return text;
}

bool ModbusAddressField::change(const QString& text)
{
    text_ = text;
    marked_ = parse(text) < 0;
    return !marked_;
}

int ModbusAddressField::position() const
{
    const int value = parse(text_);
    // Invalid text falls back to the stored position.
    return value < 0 ? position_ : value;
}

QString ModbusAddressField::exit()
{
    return moveTo(position());
}

QString ModbusAddressField::step(int delta)
{
    return moveTo(position() + delta);
}

QString ModbusAddressField::moveTo(int position)
{
    position_ = std::clamp(position, kMin, kMax);
    const QString text = QString::number(position_);
    change(text);
    return text;
}
