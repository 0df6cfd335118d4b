#pragma once
// The program as a user meets it, walked against the simulated line: the main window with the
// delivered plug-ins, its settings and documents in scratch folders, the leading block (line,
// loader) served over Modbus TCP on the real port inside the private network namespace and
// over a pseudo-terminal standing for COM1; over Modbus TCP the leading block is a KSM-8, whose
// configuration can be written over that link, as in the program's own TCP demo. The walk reads
// the simulated block (device.h). Message boxes (unless they are asked to come up
// for real), file dialogs and print dialogs go to the walker's answers; the desktop's office
// program is never started.
#include "app/main/ksm8rtuparam.h"
#include "app/main/tform1.h"
#include "platform/message_box.h"
#include "tests/line_with_loader.h"
#include "tests/walker/device.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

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
    // The line stops answering for a while, as a cable pulled and put back.
    void DropLine(int requests, bool closeConnection);
    // The cable is back: a silence that outlasted the link it was meant for is over.
    void MendLine() { device_.Silence(0); }
    // The simulator's record of requests would grow for the whole walk.
    void ForgetRequests() { sim_.responder.takeLog(); }
    // The block of a position carries out the commands of a channel operation but no longer
    // echoes them, so that the operation times out on a line that answers; or it echoes again.
    void DeafBlock(int position, bool deaf);
    // The simulated block as the walk reads it.
    Device& Block() { return device_; }
    // A box came up with this text, and went: one that reports a failure is watched meanwhile.
    // Returns whether it reports one.
    bool BoxUp(const QString& text);
    void BoxDown() { device_.BoxDown(); }
    // The next connection goes through the real connection dialog.
    void AskConnectionNext() { askConnection_ = true; }
    // The message boxes come up for real from now on (the walk answers them in their windows),
    // or go to the walker's answers.
    void ShowBoxes(bool real);

private:
    int AnswerBox(const QString& text, platform::MsgButtons buttons);
    QString AnswerFileDialog(bool save, const QString& ext);
    int ConnectDialog(TForm1& form);

    Transport transport_;
    std::function<int(int)> choose_;
    QTemporaryDir settings_, documents_, plugins_, scratch_;
    LineWithLoader sim_;
    Device device_{sim_.line, sim_.responder};
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<TKsm8RtuParamForm> rtuParamForm_;
    int files_ = 0;
    bool askConnection_ = false;
};

} // namespace walker
