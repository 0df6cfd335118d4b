#pragma once
// What the program writes on its own to a block's outputs, judged where it lands by what the block
// shows and what the user said. A block's leave is due while the block is in a service mode of its
// own or its command outputs hold words of the program's operation (a half-made entry shows there
// alone), or while an operation or a leave of this link on it may have left it so (an entry that
// timed out, a leave whose answer the worker could not read). One sent to a block out of its
// service mode otherwise fails the walk, unless the program tells the user that it sent it where
// nothing told (a KAN-3 whose scan of its first channel was cut) or that it could not give that
// position back. A KAN-3's set-point output O+7, which its calibration drives, is owed what it
// held before from the calibration's first drive until it is given back; a value the program
// writes there on its own is right only where it is owed and the block showed the calibration
// (the program's leave found the block showing it) or the user said Yes to the question whether
// to write it; at the end of a calibration that drove nothing, the value it holds; and again, in
// the same link. A value the walk, another master or a restart put there, or the user's No,
// settles what was owed. Not thread-safe: its owner serialises the calls.
#include "tests/sim/line.h"
#include "tests/walker/line_faults.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace walker {

class ProgramWrites {
public:
    // name: the block, for a report.
    ProgramWrites(QString name, zelksim::Line& line) : name_(std::move(name)), line_(line) {}

    // A link's entry: what the program knows of its blocks from here on is what it reads of them
    // and what its records say.
    void Entry();
    // A write of the program's to the outputs of the block at the position, from output `first`,
    // as it reaches the line (before it is carried out).
    void Written(int position, int first, const std::vector<uint16_t>& words, const Fate& fate);
    // The walk's own write of a KAN-3 set-point output, carried out: nothing is owed there any more.
    void WalkWrote(int position);
    // The block was restarted, or another master wrote its outputs from `first` on: what the
    // program did there before is no longer what the block shows.
    void Restarted(int position);
    void WrittenElsewhere(int position, int first, size_t count);
    // The user answered a question: whether it asked to write back what a KAN-3 set-point output
    // held before, and with No the register whose value is the user's from now on.
    struct Answer {
        bool setPoint = false;
        std::optional<uint16_t> kept;
    };
    Answer Answered(const QString& text, bool yes);
    // What a box said to the user.
    void Told(const QString& text);
    // Every leave sent where nothing told has been told by now.
    void CheckTold();

    // A KAN-3 calibration has driven the set-point output to a value of its own.
    bool Driven(int position) const { return blocks_[size_t(position)].driven; }
    // What a KAN-3 set-point output is owed.
    std::optional<uint16_t> Owed(int position) const { return blocks_[size_t(position)].owed; }
    // Set-points the program gave back on its own, and leaves it sent where nothing told.
    int GivenBack() const { return givenBack_; }
    int Guessed() const { return guessed_; }

private:
    struct Block {
        bool operation = false;        // this link has written words of an operation or a leave to it
        bool shows = false;            // its command outputs hold words of the program's operation
        bool leftFromService = false;  // this link's leave found it showing the operation
        bool untold = false;           // a leave went to it out of its service mode, not said yet
        // KAN-3's set-point output.
        std::optional<uint16_t> owed;  // what it held before a calibration drove it, until given back
        bool driven = false;           // a calibration drove it to another value
        bool yes = false;              // the user said Yes to writing back what it owes, this link
        std::optional<uint16_t> lastWrite;  // the program's last write there, this link
        QString settledBy;             // what settled it last, for a report
    };
    void Leave(int position, const Fate& fate);
    void SetPoint(int position, uint16_t value, const Fate& fate);
    // Nothing is owed at the set-point output any more.
    void Settle(int position, const QString& by);
    QString Where(int position) const;

    QString name_;
    zelksim::Line& line_;
    std::array<Block, zelksim::kPositions> blocks_{};
    int givenBack_ = 0;
    int guessed_ = 0;
};

} // namespace walker
