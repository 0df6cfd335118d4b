#pragma once
// A simulated leading block and its line as the walk reads them, and the faults the walk's line
// meets (line_faults.h). While a box that reports a failed link is up, nothing reaches the line:
// the program has ended its worker first. While a box that reports a failed channel operation is
// up, the operation does not go on behind it: nothing but the block's leave is written, and, when
// the line had been answering before the box and the box is not that of the leave itself, the
// block has been left: the worker, back to polling, reads nothing while it is still in its service
// mode. A request that breaks this ends the walk at once. What the program writes on its own is
// judged where it lands (program_writes.h), and what it says of the walk's own writes
// (walk_writes.h). Between a cut and the next link the walk may restart a block or write its
// outputs as another master on the line does. At the walk's end, once the program has given the
// line back and closed, the block must be in working mode with its own 0x0881, every position in
// its working state, a KAN-3 set-point still owed holding what it owes, and each output holding
// what it held at the start, a value the walk, another master or a restart put there, or the
// words of its leave; what the user gave up by a wrong answer to whether another line reaches
// this block is not asked of it.
#include "tests/sim/line.h"
#include "tests/sim/responder.h"
#include "tests/walker/line_blocks.h"
#include "tests/walker/line_faults.h"
#include "tests/walker/program_writes.h"
#include "tests/walker/walk_writes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace walker {

class Device {
public:
    // What a box reports, by its text: the program's own texts for a failed link, for a
    // channel operation that timed out, and for the time-out of the channel's leave itself.
    // channelOperation: a channel operation is under way (the KAM-3 and KAN-3 entry time-out
    // says what the link's entry time-out says).
    enum class Failure { None, Link, Channel, ChannelLeave };
    static Failure FailureOf(const QString& text, bool channelOperation);

    // Watches every request that reaches the line from now on. name: the block, for a report.
    Device(QString name, zelksim::Line& line, zelksim::Responder& responder);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The block as the walk found it, before it connected.
    void TakeStart();
    const QString& Name() const { return name_; }

    // The next requests meet a fault of the line (LineFaults::Kind::None: it answers again).
    void Fail(LineFaults::Kind kind, int requests, int lateMs = 0);
    // The connection closes at the next request, which is not carried out.
    void LineFailed();
    // The block in this position carries out what is written to its outputs, but no answer
    // comes (-1: they are answered again).
    void Unanswering(int position);

    // Between a cut and the next link: the block in the position is switched off and on again,
    // or another master writes words to its outputs from `first` on.
    void Restart(int position);
    void WriteElsewhere(int position, int first, const std::vector<uint16_t>& words);
    // Another master writes the block's leave, the rest of its outputs as they are.
    void LeftElsewhere(int position);

    // A failure box came up (its watch, for BoxDown), and went. position: the block of the channel
    // operation. The newest box is watched.
    int BoxUp(const QString& text, Failure failure, int position);
    void BoxDown(int watch);
    // Whatever box is watched went: the user connects again (a worker's box given to the hook does
    // not keep the walk from it).
    void EndWatch();
    // What a box said, and how the user answered a question.
    void Told(const QString& text);
    // Returns whether the question was whether to write back what a KAN-3 set-point output held.
    bool Answered(const QString& text, bool yes);
    // The user gave up what this block was owed by saying that another line reaches another block
    // (or not this one): what it owes now is the user's.
    void GiveUpOwed();
    // Every leave the program sent where nothing told has been said by now.
    void CheckTold();

    // The walk confirmed the write-value dialog: the one-register write of an output that comes
    // from now on is the walk's, until WalkWritten; it meets the fault.
    void WalkWriting(WalkWrites::Fault fault);
    // The dialog's operation is over. asked: the register and value the program asked the worker
    // to write for it, when it asked for one; its write is the walk's also when it comes later.
    void WalkWritten(std::optional<WalkWrites::Write> asked);

    // A block stands in this position of the line.
    bool Holds(int position) const { return line_.type(position) != 0; }
    // A KAN-3 calibration has driven the block's set-point output.
    bool Driven(int position);
    uint16_t Reg(uint16_t address) const { return line_.reg(address); }
    std::optional<Leave> LeaveOf(int position) { return walker::LeaveOf(line_, position); }
    zelksim::SlotLayout Layout(int position) const { return line_.layout(position); }

    // The block at the end of the walk: what is not as it should be, one line each.
    QStringList EndCheck();
    // The faults met, the program's writes judged and the registers checked at the end.
    QString Summary() const;

private:
    bool OnRequest(const std::vector<uint8_t>& pdu);
    // A request behind a channel operation's box that continues the operation.
    QString OperationRequest(const std::vector<uint8_t>& pdu) const;
    QString Describe(const std::vector<uint8_t>& pdu) const;
    QString Where(uint16_t reg) const;
    // A value another than the walk put in a register: it may hold it at the end.
    void Allow(uint16_t reg, uint16_t value) { allowed_[reg].insert(value); }

    QString name_;
    zelksim::Line& line_;
    zelksim::Responder& responder_;
    mutable std::mutex mutex_;
    struct Watch {
        int number = 0;
        QString text;
        Failure failure = Failure::None;
        int position = 0;
        bool leftBefore = false;  // the block must have been left before the box came up
        std::vector<QString> requests;  // those that reached the line meanwhile
    } watch_;
    int watches_ = 0;
    LineFaults faults_;
    ProgramWrites writes_;
    WalkWrites walk_;
    uint16_t mode_ = 0, own0881_ = 0;
    std::map<uint16_t, uint16_t> startOutputs_;
    std::map<uint16_t, std::set<uint16_t>> allowed_;  // values a restart, another master or the user put there
    bool ownGivenUp_ = false;         // the user gave up this block's own 0x0881
    std::set<int> givenUp_;           // positions whose due the user gave up
    std::map<LineFaults::Kind, int> faultsMet_;  // requests that met each fault
    int elsewhere_ = 0;
    int requestsBehind_ = 0, registersChecked_ = 0, positionsChecked_ = 0;
};

} // namespace walker
