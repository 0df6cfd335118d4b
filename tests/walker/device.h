#pragma once
// The simulated block as the walk reads it, and the line's silences the walk makes. While a
// box that reports a failed link is up, nothing reaches the line: the program has ended its
// worker first. While a box that reports a failed channel operation is up, the operation does
// not go on behind it: nothing but the block's leave is written, and, when the line had been
// answering before the box and the box is not that of the leave itself, the block has been
// left: the worker, back to polling, reads nothing while it is still in its service mode. A
// request that breaks this ends the walk at once. The walk's own writes through the write-value
// dialog are told from those the program makes on its own through the same worker target: what
// a KAN-3 calibration owes the block's set-point output is tracked from the block, and a value
// the program writes there on its own must be the one the block held before a calibration drove
// it, or, with nothing owed, the one it holds (a value the walk wrote is not written over). At
// the walk's end, once the program has given the line back and closed, the block must be in
// working mode with its own 0x0881, every position in its working state, a KAN-3 set-point still
// owed holding what it owes, and each output holding what it held at the start or a value the
// walk wrote through the write-value dialog.
#include "tests/sim/line.h"
#include "tests/sim/responder.h"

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

    // Watches every request that reaches the line from now on.
    Device(zelksim::Line& line, zelksim::Responder& responder);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The block as the walk found it, before it connected.
    void TakeStart();

    // The line carries out the next n requests without answering them (0: it answers again).
    void Silence(int requests);
    // The line failed otherwise: the connection closes at the next request, which is not
    // carried out.
    void LineFailed();
    // The block in this position carries out what is written to its outputs, but no answer
    // comes (-1: they are answered again).
    void Unanswering(int position);

    // A failure box came up, and went. position: the block of the channel operation.
    void BoxUp(const QString& text, Failure failure, int position);
    void BoxDown();
    // The walk confirmed the write-value dialog: the one-register write of an output that comes
    // from now on is the walk's, until WalkWritten.
    void WalkWriting();
    // The dialog's operation is over. asked: the register and value the program asked the worker
    // to write for it, when it asked for one; its write is the walk's also when it comes later
    // (the worker sends it in its next cycle, and again while unanswered).
    void WalkWritten(std::optional<std::pair<uint16_t, uint16_t>> asked);

    // A block stands in this position of the line.
    bool Holds(int position) const { return line_.type(position) != 0; }

    // The block at the end of the walk: what is not as it should be, one line each.
    QStringList EndCheck();
    // The boxes watched and the registers checked at the end.
    QString Summary() const;

private:
    bool OnRequest(const std::vector<uint8_t>& pdu);
    // A request behind a channel operation's box that continues the operation.
    QString OperationRequest(const std::vector<uint8_t>& pdu) const;
    // A one-register write of an output: the walk's, a calibration's or the program's own.
    void OutputWritten(uint16_t reg, uint16_t value, bool answered, bool carriedOut);
    QString Describe(const std::vector<uint8_t>& pdu) const;
    QString Where(uint16_t reg) const;
    // The position whose output area holds the register, or -1.
    int OutputPosition(uint16_t reg) const;
    // The block in position p is in a service mode of its own (calibration, parameters).
    bool InService(int position) const;

    zelksim::Line& line_;
    zelksim::Responder& responder_;
    mutable std::mutex mutex_;
    struct Watch {
        QString text;
        Failure failure = Failure::None;
        int position = 0;
        bool leftBefore = false;  // the block must have been left before the box came up
        std::vector<QString> requests;  // those that reached the line meanwhile
    } watch_;
    int silence_ = 0;
    bool closing_ = false;  // the connection closes at the next request
    int unanswering_ = -1;
    int answeredInRow_ = 0;  // requests the line has answered since it last failed
    uint16_t mode_ = 0, own0881_ = 0;
    std::map<uint16_t, uint16_t> startOutputs_;
    std::map<uint16_t, std::set<uint16_t>> asked_;  // the walk's writes, by register
    bool walkWriting_ = false;
    std::optional<std::pair<uint16_t, uint16_t>> walkWrite_;  // the walk's write, still to come or be answered
    std::optional<std::pair<uint16_t, uint16_t>> walkSeen_;   // seen while the dialog's operation ran
    bool walkSeenAnswered_ = false;
    // A KAN-3's set-point output (O+7), which its calibration drives and gives back.
    struct SetPoint {
        std::optional<uint16_t> owed;  // what it held before a calibration drove it, until given back
        bool walkWrote = false;        // the value it holds is one the walk wrote
    };
    std::map<int, SetPoint> setPoints_;  // by position
    int givenBack_ = 0;  // set-points the program gave back on its own
    int linkBoxes_ = 0, channelBoxes_ = 0, requestsBehind_ = 0, registersChecked_ = 0, positionsChecked_ = 0;
};

} // namespace walker
