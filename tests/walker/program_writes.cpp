/*
 * Judges each write the program makes on its own to a block's outputs, as it reaches the simulated
 * line. Written sorts a write three ways: the block's leave goes to Leave, a lone KAN-3 set-point
 * word outside service mode goes to SetPoint, and anything else marks an operation on the block.
 * Per-position state in blocks_ carries these verdicts from one write to the next. Entry clears
 * the per-link flags, Settle drops what a set-point is owed, and Told and CheckTold pair leaves
 * sent where nothing told with the boxes that report them.
 */
#include "tests/walker/program_writes.h"

#include "app/link/linktexts.h"
#include "app/service/chanservice_texts.h"
#include "tests/walker/faults.h"
#include "tests/walker/journal.h"
#include "tests/walker/line_blocks.h"

namespace walker {
namespace {

// The channels a KAN-3 calibration may run on.
constexpr int kKan3Channels = 8;

} // namespace

// Only the per-link flags are cleared; shows, owed, driven and untold outlive a link, because the
// block itself still holds what they record.
void ProgramWrites::Entry()
{
    for (Block& b : blocks_) {
        b.operation = false;
        b.leftFromService = false;
        b.yes = false;
        b.lastWrite.reset();
    }
}

void ProgramWrites::Written(int position, int first, const std::vector<uint16_t>& words, const Fate& fate)
{
    const std::optional<walker::Leave> leave = LeaveOf(line_, position);
    if (!leave) return;
    Block& b = blocks_[size_t(position)];
    // Only an exact match of start and words counts as the leave; a partial or shifted write falls
    // through to the operation case.
    if (first == leave->first && words == leave->words) {
        Leave(position, fate);
        return;
    }
    const bool kan3 = IsKan3(line_, position);
    // The write covers the set-point when its range [first, first+size) contains it: with
    // kKan3SetPoint = s, first = s-1 and two words qualify, but first = s+1 does not.
    const bool setPoint = kan3 && first <= kKan3SetPoint && first + int(words.size()) > kKan3SetPoint;
    if (setPoint && words.size() == 1 && !InService(line_, position)) {
        SetPoint(position, words[0], fate);
        return;
    }
    // Words of an operation: an entry, a selection, coefficients, a KAN-3 calibration's drive of
    // its set-point output. Those carried out to its command outputs stay there for any later link
    // to see.
    b.operation = true;
    // Interval overlap test: a leave at 0 with two words (0..1) and a write at 1 with three words
    // pass, since 1 <= 1 and 4 > 0.
    if (fate.carriedOut && first <= leave->first + int(leave->words.size()) - 1 && first + int(words.size()) > leave->first)
        b.shows = true;
    if (!setPoint) return;
    const uint16_t held = line_.reg(uint16_t(line_.layout(position).outStart + kKan3SetPoint));
    // Written runs before the write is carried out, so the register still holds the
    // pre-calibration value; only the first such write records it.
    if (!b.owed) b.owed = held;
    // The index picks the set-point word out of the multi-word write.
    if (fate.carriedOut && words[size_t(kKan3SetPoint - first)] != *b.owed) b.driven = true;
}

void ProgramWrites::Leave(int position, const Fate& fate)
{
    Block& b = blocks_[size_t(position)];
    // A leave is due while the block is in its own service mode, or while its command outputs
    // still show this program's operation.
    const bool due = InService(line_, position) || b.shows;
    note(QStringLiteral("device: the program sends %1 of %2 its leave%3%4")
             .arg(Where(position), name_)
             .arg(due ? QStringLiteral(" (it shows an operation)") : QString())
             .arg(fate.carriedOut ? QString() : QStringLiteral(", not carried out")));
    if (due) {
        if (fate.carriedOut) b.leftFromService = true;
    } else if (!b.operation && !b.untold) {
        // Due only where the program tells the user it sent it where nothing told.
        b.untold = true;
        ++guessed_;
        note(QStringLiteral("device: the program sent %1 of %2 its leave in working mode; it must say so")
                 .arg(Where(position), name_));
    }
    // The worker sends it again while it has no answer it can read (a late one to an earlier
    // request may spoil the exchange), wherever the block stands by then.
    b.operation = true;
    // A carried-out leave clears the command outputs, so a later leave to the same block is no
    // longer due by shows alone.
    if (fate.carriedOut) b.shows = false;
}

void ProgramWrites::SetPoint(int position, uint16_t value, const Fate& fate)
{
    Block& b = blocks_[size_t(position)];
    const uint16_t reg = uint16_t(line_.layout(position).outStart + kKan3SetPoint);
    const uint16_t held = line_.reg(reg);
    // A repetition of this link's last write there, whose answer the worker could not read.
    const bool repeated = b.lastWrite == value;
    const bool shown = b.leftFromService || b.yes;
    // A repeat is always accepted. With something owed, the value must equal it and the
    // calibration must have been shown or agreed to. With nothing owed, the value must equal what
    // the block holds and the leave must have found it showing.
    const bool right = repeated || (b.owed ? value == *b.owed && shown : value == held && b.leftFromService);
    if (!right) {
        QString why;
        if (b.owed && value != *b.owed)
            why = QStringLiteral("it owed %1, what the block held before a calibration drove it").arg(*b.owed);
        else if (b.owed)
            why = QStringLiteral("the value it owed, but the block did not show the calibration and the user did not say "
                                 "Yes to writing it back");
        else
            why = QStringLiteral("nothing was owed (the block held %1%2)")
                      .arg(held)
                      .arg(b.settledBy.isEmpty() ? QString() : QStringLiteral(", ") + b.settledBy);
        fault(QStringLiteral("the program wrote %1 on its own to %2 of %3, output O+%4 (register %5), where %6")
                  .arg(value)
                  .arg(Where(position), name_)
                  .arg(kKan3SetPoint)
                  .arg(Hex(reg), why));
    }
    b.lastWrite = value;
    // Only a carried-out write gives the value back; a fault is still recorded above even when it
    // settles the debt.
    if (fate.carriedOut && b.owed) {
        ++givenBack_;
        b.owed.reset();
        b.driven = false;
        b.settledBy = QStringLiteral("given back");
    }
}

void ProgramWrites::Settle(int position, const QString& by)
{
    Block& b = blocks_[size_t(position)];
    b.owed.reset();
    b.driven = false;
    b.settledBy = by;
}

void ProgramWrites::WalkWrote(int position)
{
    Settle(position, QStringLiteral("which the walk wrote through the write-value dialog"));
}

void ProgramWrites::Restarted(int position)
{
    // The whole record is reset first, then Settle sets settledBy, so the report keeps the reason.
    blocks_[size_t(position)] = {};
    Settle(position, QStringLiteral("the block restarted since"));
}

void ProgramWrites::WrittenElsewhere(int position, int first, size_t count)
{
    Block& b = blocks_[size_t(position)];
    b.leftFromService = false;
    if (const std::optional<walker::Leave> leave = LeaveOf(line_, position);
        leave && first <= leave->first + int(leave->words.size()) - 1 && first + int(count) > leave->first)
        b.shows = false;
    // The same range test as in Written: another master's write over the set-point leaves nothing
    // owed.
    if (IsKan3(line_, position) && first <= kKan3SetPoint && first + int(count) > kKan3SetPoint)
        Settle(position, QStringLiteral("which another master wrote"));
}

ProgramWrites::Answer ProgramWrites::Answered(const QString& text, bool yes)
{
    for (int p = 0; p < zelksim::kPositions; ++p) {
        Block& b = blocks_[size_t(p)];
        const uint16_t reg = uint16_t(line_.layout(p).outStart + kKan3SetPoint);
        // The question's text is rebuilt from the current register and the owed value; the first
        // position whose text matches is the one answered.
        if (!IsKan3(line_, p) || !b.owed || text != service::chantext::SetPointQuestion(p, line_.reg(reg), *b.owed))
            continue;
        note(QStringLiteral("device: the user said %1 to writing %2 back to %3 of %4")
                 .arg(yes ? QStringLiteral("Yes") : QStringLiteral("No"))
                 .arg(*b.owed)
                 .arg(Where(p), name_));
        if (yes) {
            b.yes = true;
            return {true, std::nullopt};
        }
        Settle(p, QStringLiteral("which the user kept, saying No to writing back what it held before"));
        // After No, the caller gets the register whose value now belongs to the user.
        return {true, reg};
    }
    return {};
}

void ProgramWrites::Told(const QString& text)
{
    // Only the give-back's own box: what it could not give back, and what it sent where nothing told.
    using namespace service::chantext;
    // The first line of OwedReport, with one empty entry in either list, gives the heading of that
    // section, matched as a prefix.
    static const QString kNotGiven = OwedReport({QString()}, {}).section(QLatin1Char('\n'), 0, 0);
    static const QString kGuessed = OwedReport({}, {QString()}).section(QLatin1Char('\n'), 0, 0);
    if (!text.startsWith(kNotGiven) && !text.startsWith(kGuessed)) return;
    for (int p = 0; p < zelksim::kPositions; ++p) {
        Block& b = blocks_[size_t(p)];
        if (!b.untold) continue;
        bool told = text.contains(LinkTexts::OwedPosition(p, line_.type(p), std::nullopt));
        // A block counts as told if the box names its position or any of its eight channels'
        // guessed leaves.
        for (int channel = 0; channel < kKan3Channels && !told; ++channel)
            told = text.contains(LeaveGuessed(p, channel));
        if (told) b.untold = false;
    }
}

void ProgramWrites::CheckTold()
{
    for (int p = 0; p < zelksim::kPositions; ++p)
        if (blocks_[size_t(p)].untold)
            fault(QStringLiteral("the program sent %1 of %2 its leave in working mode, where nothing told that the "
                                 "block needed it, and did not say so")
                      .arg(Where(p), name_));
}

QString ProgramWrites::Where(int position) const
{
    return PositionName(line_, position);
}

} // namespace walker
