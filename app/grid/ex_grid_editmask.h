#pragma once
// Edit masks of the in-place editor, in the class library's notation:
// "<mask>;<save literals 0/1>;<blank>" with L l A a C c 0 9 # for input positions,
// > < <> for letter case, \ for a literal and everything else literal.
#include <QString>
#include <vector>

class TEditMask {
public:
    TEditMask() = default;
    explicit TEditMask(const QString& mask);

    bool IsEmpty() const { return slots_.empty(); }
    // The text as shown: literals in place, blanks where nothing was typed.
    QString Format(const QString& text) const;
    // The text as stored: without literals unless they are saved; blanks dropped.
    QString Unformat(const QString& shown) const;
    // The input position at or after pos (or before it when backwards); -1 when none.
    int InputAt(int pos, bool backwards = false) const;
    // Whether c fits input position pos; case is applied to c.
    bool Accept(int pos, QChar& c) const;
    // Whether shown is in the mask's layout: its length, its literals in place and in every
    // input position a blank or a character that fits there.
    bool Fits(const QString& shown) const;
    // Types text into shown from pos on, stopping at the first character that does not fit;
    // pos ends after the last character typed. Gives the number typed.
    int Type(QString& shown, int& pos, const QString& text) const;
    // Blanks the input positions in [from, to) of shown.
    void BlankOut(QString& shown, int from, int to) const;
    // Brings a text changed by other means than the mask's own editing back into the layout:
    // what was taken out of before (in the layout) is blanked and what was put in is typed
    // in its place. caret is set after the change.
    QString Conform(const QString& before, const QString& after, int& caret) const;
    QChar Blank() const { return blank_; }
    int Length() const { return int(slots_.size()); }

private:
    struct Slot {
        QChar literal;  // for a literal position
        char kind = 0;  // 0 literal; else L l A a C c 0 9 #
        int letterCase = 0; // 1 upper, -1 lower
    };
    std::vector<Slot> slots_;
    bool saveLiterals_ = true;
    QChar blank_ = QLatin1Char('_');
};
