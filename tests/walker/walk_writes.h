#pragma once
// The walk's own writes through the write-value dialog, told from those the program makes on its
// own through the same worker target: the one-register write of an output that follows the walk's
// OK, until that operation is over, and its repetitions (the worker sends it again while it is
// unanswered, and may send it once more after the operation ended). A write may meet a fault of
// its own: the block refuses it, or every read answer from the write on carries another count
// than asked, until the operation is over. Once it is, the program has either told the user that
// the block refused the value or did not confirm it, or it took the write as done: then the block
// must hold the value, and a read of the block must have been answered with its registers since
// the write. Not thread-safe: its owner serialises the calls.
#include "tests/walker/line_faults.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace walker {

class WalkWrites {
public:
    enum class Fault { None, Refused, OtherCount };
    using Write = std::pair<uint16_t, uint16_t>;  // register, value

    // The walk confirmed the write-value dialog; its write meets the fault.
    void Writing(Fault fault);
    // A one-register write of an output reaches the line: whether it is the walk's. Arms in faults
    // what the line does to it.
    bool Take(const Write& write, LineFaults& faults);
    // What became of the walk's write (Take true), and what the line does from then on.
    void Taken(const Write& write, const Fate& fate, LineFaults& faults);
    // A read of registers [start, start + count) reached the line.
    void Read(uint16_t start, uint16_t count, const Fate& fate);
    // What a box said.
    void Told(const QString& text);
    // The dialog's operation is over. asked: the write the program asked of the worker for it, when
    // it asked one; reg: what a register holds now. Empty, or why the program's word on the write
    // does not stand.
    QString Written(std::optional<Write> asked, LineFaults& faults, const std::function<uint16_t(uint16_t)>& reg);

    // The values the walk wrote, by register.
    const std::map<uint16_t, std::set<uint16_t>>& Values() const { return values_; }
    // Writes taken as done and judged, refused and not confirmed as the program told.
    int Judged() const { return judged_; }
    int ToldFailed() const { return toldFailed_; }

private:
    bool writing_ = false;
    Fault fault_ = Fault::None;
    std::optional<Write> pending_;   // a write of the walk's still to come or be answered
    std::optional<Write> seen_;      // seen while the dialog's operation ran
    bool seenAnswered_ = false;
    bool carriedOut_ = false;        // the write seen was carried out
    bool readBack_ = false;          // a read of its register answered with its registers since
    bool told_ = false;              // the program said the write was refused or not confirmed
    std::map<uint16_t, std::set<uint16_t>> values_;
    int judged_ = 0, toldFailed_ = 0;
};

} // namespace walker
