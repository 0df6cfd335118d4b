/*
 * Parses a mask string into a list of slots, one per shown character, each either a fixed literal
 * or an input kind with a letter-case rule, plus a save-literals flag and a blank character.
 * Format and Unformat convert between stored text and the shown layout, where shown position i
 * always belongs to slot i. Accept, InputAt, Type and BlankOut edit a shown string in place, and
 * Conform combines them to reapply a change made outside the mask. After construction every method
 * is const and reads only slots_, saveLiterals_ and blank_.
 */
#include "app/grid/ex_grid_editmask.h"

#include <QStringList>
#include <algorithm>

TEditMask::TEditMask(const QString& mask)
{
    if (mask.isEmpty()) return;
    // The last two ";"-fields are the save-literals flag and the blank character.
    QString body = mask;
    const QStringList parts = mask.split(QLatin1Char(';'));
    // Both trailing fields count as flags only when each is one character; e.g. "00/00;1;_" gives
    // blank '_', saved literals and body "00/00", and a body that held ';' is joined back.
    if (parts.size() >= 3 && parts.last().size() == 1 && parts[parts.size() - 2].size() == 1) {
        blank_ = parts.last().at(0);
        saveLiterals_ = parts[parts.size() - 2] != QLatin1String("0");
        body = parts.mid(0, parts.size() - 2).join(QLatin1Char(';'));
    } else if (parts.size() >= 2 && parts.last().size() == 1) {
        // With one short trailing field only the save flag is read and the blank stays '_'.
        saveLiterals_ = parts.last() != QLatin1String("0");
        body = parts.mid(0, parts.size() - 1).join(QLatin1Char(';'));
    }
    // The case rule carries over to every later input slot until the next '>', '<' or "<>".
    int letterCase = 0;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // '!' makes no slot.
        if (c == QLatin1Char('!')) continue;
        // "<>" is tested before the lone '<' so the pair clears the case instead of setting lower
        // case.
        if (c == QLatin1Char('<') && i + 1 < body.size() && body[i + 1] == QLatin1Char('>')) {
            letterCase = 0;
            ++i;
            continue;
        }
        if (c == QLatin1Char('>')) {
            letterCase = 1;
            continue;
        }
        if (c == QLatin1Char('<')) {
            letterCase = -1;
            continue;
        }
        Slot slot;
        // A trailing backslash with nothing after it fails this test and ends up as a literal
        // backslash.
        if (c == QLatin1Char('\\') && i + 1 < body.size()) {
            slot.literal = body[++i];
        } else if (QStringLiteral("LlAaCc09#").contains(c)) {
            slot.kind = char(c.toLatin1());
            slot.letterCase = letterCase;
        } else {
            // '_' in the body shows as a space literal.
            slot.literal = c == QLatin1Char('_') ? QLatin1Char(' ') : c;
        }
        slots_.push_back(slot);
    }
}

QString TEditMask::Format(const QString& text) const
{
    QString shown;
    int next = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.kind == 0) {
            shown += s.literal;
            // Saved literals take their place in the stored text.
            if (saveLiterals_ && next < text.size() && text[next] == s.literal) ++next;
            continue;
        }
        // A rejected character still uses up its text position, so the characters after it keep
        // their slots; e.g. mask "00/00;1;_" with text "12/3" gives "12/3_".
        QChar c = next < text.size() ? text[next++] : QChar();
        // Accept may change c's case, so the converted character is the one shown.
        shown += (c.isNull() || c == QLatin1Char(' ') || !Accept(int(i), c)) ? blank_ : c;
    }
    return shown;
}

QString TEditMask::Unformat(const QString& shown) const
{
    QString text;
    // Shown position i is read against slot i; extra shown characters are ignored.
    for (size_t i = 0; i < slots_.size() && int(i) < shown.size(); ++i) {
        const Slot& s = slots_[i];
        const QChar c = shown[int(i)];
        if (s.kind == 0) {
            if (saveLiterals_) text += s.literal;
        } else if (c != blank_) {
            text += c;
        } else if (saveLiterals_) {
            // With saved literals a blank becomes a space to keep positions aligned; e.g. "12/3_"
            // gives "12/3 ", trimmed to "12/3", and gives "123" unsaved.
            text += QLatin1Char(' ');
        }
    }
    return saveLiterals_ ? text.trimmed() : text;
}

int TEditMask::InputAt(int pos, bool backwards) const
{
    const int n = int(slots_.size());
    if (backwards) {
        // pos is clamped to the last slot going back and to 0 going forward, so any pos works; an
        // empty mask gives -1.
        for (int i = std::min(pos, n - 1); i >= 0; --i)
            if (slots_[size_t(i)].kind != 0) return i;
        return -1;
    }
    for (int i = std::max(pos, 0); i < n; ++i)
        if (slots_[size_t(i)].kind != 0) return i;
    return -1;
}

bool TEditMask::Accept(int pos, QChar& c) const
{
    // Out-of-range positions, and literal slots through the default case, are never accepted.
    if (pos < 0 || pos >= int(slots_.size())) return false;
    const Slot& s = slots_[size_t(pos)];
    bool ok = false;
    switch (s.kind) {
    case 'L': case 'l': ok = c.isLetter(); break;
    case 'A': case 'a': ok = c.isLetterOrNumber(); break;
    // A line or paragraph separator would split the one-line text into two.
    case 'C': case 'c':
        ok = c.isPrint() && c.category() != QChar::Separator_Line && c.category() != QChar::Separator_Paragraph;
        break;
    case '0': case '9': ok = c.isDigit(); break;
    case '#': ok = c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-'); break;
    default: break;
    }
    // c is changed only when accepted.
    if (ok && s.letterCase > 0) c = c.toUpper();
    if (ok && s.letterCase < 0) c = c.toLower();
    return ok;
}

bool TEditMask::Fits(const QString& shown) const
{
    if (shown.size() != Length()) return false;
    for (int i = 0; i < Length(); ++i) {
        const Slot& s = slots_[size_t(i)];
        QChar c = shown[i];
        // Accept works on a copy, so comparing with shown[i] rejects a character that needs case
        // conversion, such as a lower-case letter under '>'.
        if (s.kind == 0 ? c != s.literal : c != blank_ && !(Accept(i, c) && c == shown[i])) return false;
    }
    return true;
}

int TEditMask::Type(QString& shown, int& pos, const QString& text) const
{
    int typed = 0;
    for (QChar c : text) {
        const int at = InputAt(pos);
        // Literal slots are skipped by InputAt; characters typed before a rejected one stay in
        // shown.
        if (at < 0 || at >= shown.size() || !Accept(at, c)) break;
        shown[at] = c;
        pos = at + 1;
        ++typed;
    }
    return typed;
}

void TEditMask::BlankOut(QString& shown, int from, int to) const
{
    for (int i = std::max(from, 0); i < to && i < shown.size(); ++i)
        if (InputAt(i) == i) shown[i] = blank_;
}

QString TEditMask::Conform(const QString& before, const QString& after, int& caret) const
{
    // A before that is not in the layout is replaced by the all-blank layout.
    QString shown = Fits(before) ? before : Format(QString());
    // The change is what lies between the longest common start and end of the two texts.
    const int shorter = int(std::min(before.size(), after.size()));
    int head = 0;
    while (head < shorter && before[head] == after[head]) ++head;
    int tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
    BlankOut(shown, head, int(before.size()) - tail);
    caret = std::min(head, int(shown.size()));
    Type(shown, caret, after.mid(head, after.size() - tail - head));
    return shown;
}
