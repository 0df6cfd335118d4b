#pragma once
// The Modbus address of a block as the dialogs edit it: an edit with an up-down control
// attached (1 to 247, no wrap). As the system's up-down control does with its edit, the
// position is taken from the text whenever it is read and the text is a valid address, and
// kept otherwise; a text that is not an address is marked (red, with a beep) and refused at OK.
#include <QString>

class ModbusAddressField {
public:
    static constexpr int kMin = 1;
    static constexpr int kMax = 247;

    // The text as an address, or -1 when it is no decimal integer from 1 to 247.
    static int parse(const QString& text);
    // The message OK shows for a marked text.
    static QString errorText(const QString& text);

    // The caller's address: shown as it is, and the up-down control takes it within its range.
    // Returns the text to show.
    QString load(int address);
    // On every change of the text; false when it is marked (the caller beeps).
    bool change(const QString& text);
    // Leaving the edit shows the up-down position again. Returns the text to show.
    QString exit();
    // An up or down step from the up-down position, stopping at the ends. Returns the text to show.
    QString step(int delta);

    // The up-down position: the text's address when it is one, else the last position held.
    int position() const;
    bool marked() const { return marked_; }

private:
    // The up-down control takes the position and shows it in the edit.
    QString moveTo(int position);

    QString text_;
    int position_ = kMin;
    bool marked_ = false;
};
