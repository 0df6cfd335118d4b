/*
 * Follows the walk's own write through the write-value dialog and judges what the program made of
 * it. `Writing` opens an operation and clears the last one's state. `Take`, `Taken` and `Read`
 * record, as the line meets them, which write is the walk's, whether it was carried out and
 * whether a read covered it. `Told` notes a failure box. `Written` closes the operation, keeps any
 * unanswered write as pending for later repetitions, and returns why the program's silence does
 * not stand.
 */
#include "tests/walker/walk_writes.h"

#include "app/service/chanservice_texts.h"
#include "tests/walker/journal.h"

namespace walker {

void WalkWrites::Writing(Fault fault)
{
    writing_ = true;
    fault_ = fault;
    // Cleared here so that a write or read from the previous operation cannot count for this one.
    seen_.reset();
    carriedOut_ = readBack_ = told_ = false;
}

bool WalkWrites::Take(const Write& write, LineFaults& faults)
{
    if (writing_) {
        // The first of them meets the walk's fault; a repetition comes as the first went.
        if (!seen_ && fault_ == Fault::Refused) faults.Arm(LineFaults::Kind::Refused, 1);
        return true;
    }
    // Outside an operation, only a repetition of the still-pending write is the walk's.
    return pending_ == write;
}

void WalkWrites::Taken(const Write& write, const Fate& fate, LineFaults& faults)
{
    if (fate.carriedOut) values_[write.first].insert(write.second);
    if (!writing_) {
        // Once answered, the worker has moved on: no repetition of it comes.
        if (fate.answered) pending_.reset();
        return;
    }
    // Armed only for the first carried-out write; `Written` disarms it once the operation ends.
    if (!seen_ && fault_ == Fault::OtherCount && fate.carriedOut)
        faults.Arm(LineFaults::Kind::OtherCount, LineFaults::kUntilMended);
    seen_ = write;
    seenAnswered_ = fate.answered;
    if (fate.carriedOut) {
        carriedOut_ = true;
        // A newly carried-out repetition needs a read answered after it.
        readBack_ = false;
    }
}

void WalkWrites::Read(uint16_t start, uint16_t count, const Fate& fate)
{
    // `start + count` is computed as int, so it cannot wrap: start 10, count 4 covers registers 10
    // to 13, not 14.
    if (writing_ && carriedOut_ && fate.data && seen_ && seen_->first >= start && seen_->first < start + count)
        readBack_ = true;
}

void WalkWrites::Told(const QString& text)
{
    using namespace service::chantext;
    if (writing_ && (text == kValueRefused || text == kValueNotConfirmed || text == kSemaphoreTimeout)) told_ = true;
}

QString WalkWrites::Written(std::optional<Write> asked, LineFaults& faults, const std::function<uint16_t(uint16_t)>& reg)
{
    writing_ = false;
    if (fault_ == Fault::OtherCount && faults.Armed() == LineFaults::Kind::OtherCount) faults.Arm(LineFaults::Kind::None, 0);
    // Once answered, the worker has moved on: no repetition of it comes.
    if (seen_ && seenAnswered_) pending_.reset();
    else pending_ = seen_ ? seen_ : asked;
    if (!seen_) return {};
    // A failure the program reported is counted apart and not judged against the block.
    if (told_) {
        ++toldFailed_;
        return {};
    }
    ++judged_;
    const auto [r, value] = *seen_;
    const uint16_t held = reg(r);
    QString why;
    if (held != value) why = QStringLiteral("the block holds %1%2").arg(held).arg(carriedOut_ ? QString() : QStringLiteral(": it refused the write"));
    else if (!readBack_) why = QStringLiteral("no read of the block was answered with its registers since the write");
    if (why.isEmpty()) return {};
    return QStringLiteral("the program took the write-value dialog's write of %1 to register %2 as done, and said nothing, "
                          "where %3")
        .arg(value)
        .arg(r)
        .arg(why);
}

} // namespace walker
