#pragma once
// The program as a user meets it, walked against the simulated line: the main window with the
// delivered plug-ins, its settings and documents in scratch folders, the leading block (line,
// loader) served over Modbus TCP on the real port at its address inside the private network
// namespace and over a pseudo-terminal standing for COM1; over Modbus TCP the leading block is a
// KSM-8, whose configuration can be written over that link, as in the program's own TCP demo, and
// a second cabinet built to the same drawing (a KSM-8 with the same modules and a loader of its
// own) answers at the namespace's second address. The walk reads each simulated block
// (device.h). Message boxes (unless they are asked to come up for real), file dialogs and print
// dialogs go to the walker's answers; the desktop's office program is never started.
#include "app/link/owed_line.h"
#include "app/main/ksm8rtuparam.h"
#include "app/main/tform1.h"
#include "platform/message_box.h"
#include "tests/line_with_loader.h"
#include "tests/walker/device.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace walker {

enum class Transport { Rtu, Tcp };

class Program {
public:
    // choose(n): the walker's choice among n answers, in the user-interface thread.
    Program(Transport transport, std::function<int(int n)> choose);
    ~Program();

    // Starts the line and the window; empty, or why it could not.
    QString Start();

    TForm1& Form() { return *form_; }
    Transport Link() const { return transport_; }
    // The walk's leading blocks: the first over the walk's transport, and over Modbus TCP the
    // second cabinet.
    enum Cabinet { kFirst, kSecond };
    bool HasSecond() const { return second_ != nullptr; }
    // The next connection goes to this cabinet; the one the last went to, and whether the walk
    // ever went to the second.
    void Aim(Cabinet cabinet) { aimed_ = second_ ? cabinet : kFirst; }
    Cabinet Aimed() const { return aimed_; }
    bool SecondReached() const { return secondReached_; }
    // What the program keeps owed on the line of a cabinet: read only to choose where the walk
    // acts between a cut and the next link.
    std::vector<TOwedLeave> Kept(Cabinet cabinet) const;
    // The line fails for a while (LineFaults), as a cable pulled and put back; or a TCP
    // connection closes.
    void DropLine(LineFaults::Kind kind, int requests, int lateMs = 0) { Block().Fail(kind, requests, lateMs); }
    void CloseConnection();
    // The cable is back: a fault that outlasted the link it was meant for is over.
    void MendLine();
    // The user connects again: no box is up any more. What the program keeps owed on other lines
    // stays with them, unless the user says that one reaches the block of this link: checked once
    // the link has come up.
    void Connecting();
    void CheckKeptElsewhere();
    // The simulator's record of requests would grow for the whole walk.
    void ForgetRequests();
    // The block of a position carries out the commands of a channel operation but no longer
    // echoes them, so that the operation times out on a line that answers; or it echoes again.
    void DeafBlock(int position, bool deaf);
    // The simulated block of the cabinet the walk's link goes to, as the walk reads it; of either.
    Device& Block() { return Block(aimed_); }
    Device& Block(Cabinet cabinet) { return cabinet == kSecond && secondDevice_ ? *secondDevice_ : device_; }
    std::vector<Device*> Blocks();
    // A box came up with this text, and went: one that reports a failure is watched meanwhile.
    // Returns whether it reports one.
    bool BoxUp(const QString& text);
    void BoxDown();
    // What a box said, and the answer the user gave to a question.
    void Said(const QString& text);
    void Answered(const QString& text, bool yes);
    // The answer a careful user gives to whether another line reaches the block of this link
    // (Yes where it does); none for any other box. The walk's end answers so.
    std::optional<bool> CarefulAnswer(const QString& text) const;
    void AnswerCarefully(bool careful) { careful_ = careful; }
    // The failure boxes watched and the questions answered.
    QString Summary() const;
    // What the program keeps owed, line by line, for a report.
    QString KeptOwed() const;
    // The next connection goes through the real connection dialog.
    void AskConnectionNext() { askConnection_ = true; }
    // The message boxes come up for real from now on (the walk answers them in their windows),
    // or go to the walker's answers.
    void ShowBoxes(bool real);

private:
    int AnswerBox(const QString& text, platform::MsgButtons buttons);
    // A worker's box given to the hook: watched while it is read, the worker going on meanwhile.
    void WorkerBox(const QString& text);
    QString AnswerFileDialog(bool save, const QString& ext);
    int ConnectDialog(TForm1& form);
    // The line of a cabinet as the program names it, and the cabinet a line of the walk's reaches.
    QString LineName(Cabinet cabinet) const;
    static Cabinet CabinetOf(const QString& line);
    // The other line a question about the same configuration names.
    std::optional<TOwedElsewhere> SameConfigurationLine(const QString& text) const;

    Transport transport_;
    std::function<int(int)> choose_;
    QTemporaryDir settings_, documents_, plugins_, scratch_;
    LineWithLoader sim_;
    Device device_;
    std::unique_ptr<TcpLineWithLoader> second_;
    std::unique_ptr<Device> secondDevice_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<TKsm8RtuParamForm> rtuParamForm_;
    int files_ = 0;
    bool askConnection_ = false;
    Cabinet aimed_ = kFirst;
    bool secondReached_ = false;
    bool careful_ = false;
    std::vector<int> watches_;  // of the failure box up, one a block
    std::vector<TOwedElsewhere> keptElsewhere_;  // as the walk's last link started
    std::set<QString> movedHere_;                // the lines the user said reach the block of this link
    bool elsewhereChecked_ = true;
    std::atomic<int> linkBoxes_{0}, channelBoxes_{0};
    // Questions answered: whether another line reaches the block, whether to write a set-point back.
    int sameAsked_ = 0, sameYes_ = 0, setPointAsked_ = 0, setPointYes_ = 0;
    // What is still to come of the workers' boxes given to the hook.
    std::unique_ptr<QObject> boxes_ = std::make_unique<QObject>();
};

} // namespace walker
