#pragma once
// The simulated block as the walk reads it, and the line's silences the walk makes. While a
// box that reports a failed link is up, nothing reaches the line: the program has ended its
// worker first. While a box that reports a failed channel operation is up, the operation does
// not go on behind it: nothing but the block's leave is written, and, when the line had been
// answering before the box and the box is not that of the leave itself, the block has been
// left: the worker, back to polling, reads nothing while it is still in its service mode. A
// request that breaks this ends the walk at once. At the walk's end, once the program has given
// the line back and closed, the block must be in working mode with its own 0x0881, every
// position in its working state and each output holding what it held at the start or a value
// the walk wrote through the write-value dialog.
#include "tests/sim/line.h"
#include "tests/sim/responder.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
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
    // The line failed otherwise (a connection closed).
    void LineFailed();

    // A failure box came up, and went. position: the block of the channel operation.
    void BoxUp(const QString& text, Failure failure, int position);
    void BoxDown();
    // The write-value dialog asked for this value in this register.
    void Asked(uint16_t reg, uint16_t value);

    // The block at the end of the walk: what is not as it should be, one line each.
    QStringList EndCheck();
    // The boxes watched and the registers checked at the end.
    QString Summary() const;

private:
    bool OnRequest(const std::vector<uint8_t>& pdu);
    // A request behind a channel operation's box that continues the operation.
    QString OperationRequest(const std::vector<uint8_t>& pdu) const;
    QString Describe(const std::vector<uint8_t>& pdu) const;
    QString Where(uint16_t reg) const;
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
    int answeredInRow_ = 0;  // requests the line has answered since it last failed
    uint16_t mode_ = 0, own0881_ = 0;
    std::map<uint16_t, uint16_t> startOutputs_;
    std::map<uint16_t, std::set<uint16_t>> asked_;
    int linkBoxes_ = 0, channelBoxes_ = 0, requestsBehind_ = 0, registersChecked_ = 0, positionsChecked_ = 0;
};

} // namespace walker
