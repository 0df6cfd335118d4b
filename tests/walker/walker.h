#pragma once
// The walk: visits to every window and dialog of the program in an order the seed chooses,
// each reached as a user reaches it (the line connected, a block and a channel picked in the
// main window, the command's tool-bar button clicked), a seeded random run of input events in
// each window that comes up, and the window closed. In some visits the message boxes come up
// for real and are answered through the window system. It goes on until the events asked for
// have been played, then closes every window and the main window, as the seed chooses: once the
// line has been given back, or inside a channel dialog or the give-back of what a cut
// calibration owed.
#include "tests/walker/input.h"
#include "tests/walker/program.h"
#include "tests/walker/random.h"
#include "tests/walker/turns.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMessageBox;
class QTreeWidgetItem;

namespace walker {

class Walker {
public:
    // seconds: the walk ends after this time too (0: only after its events). only: the one
    // visit made again and again (its number in the journal), -1 for all of them in turn.
    Walker(Program& program, Random& random, int events, int seconds, int only = -1);
    // Starts the walk; QApplication::exec() then runs it and returns once the main window closed.
    // The walk ends as a user ends the work: the line given back, the configuration left, the
    // line connected, "Стоп" or not, and the main window closed; or, as its seed chooses, with
    // the close inside a channel dialog or inside the give-back of a cut calibration (End).
    void Start();
    QString Summary() const;
    // No visit of the walk came to its end: it walked nothing it set out to walk.
    bool EveryVisitGivenUp() const { return visitsGivenUp_ > 0 && visitsDone_ == 0; }

private:
    // One move of a visit: true when done; false to try again at a later tick.
    struct Move {
        QString what;
        std::function<bool()> run;
        bool optional = false;  // skipped, rather than the visit given up, when it never comes
    };
    // The next dialog met is left with its OK button, without events of its own: the move
    // that opens it wants what the dialog sets.
    bool acceptNext_ = false;
    // Typed into that dialog before its OK.
    QString typeNext_;

    void Tick();
    QWidget* Front() const;
    void InWindow(QWidget* front);
    void CloseWindow(QWidget* front, bool accept);
    void AnswerBox(QMessageBox* box);
    // A window the program shows: one nobody asked for is a fault.
    void Shown(QWidget* window);
    // A box shown for real comes up and goes.
    void BoxShown(QMessageBox* box);
    void BoxHidden(QMessageBox* box);
    void Finish();
    // The walk confirmed the write-value dialog; once its operation is over, the write the
    // program asked the worker for it is the walk's.
    void WalkWriting();
    void NoteWalkWrite();
    // The register and value the worker is asked to write through its write-register target.
    std::optional<std::pair<uint16_t, uint16_t>> WriteTarget();
    // The link is open and answers.
    bool LinkAnswers();
    void DeafBlock(int position);
    void NextVisit();
    void VisitTick();
    void NextMove();
    void MaybeDropLine(int percent);
    // The line fails for this many requests.
    void LineFault(LineFaults::Kind kind, int requests);
    // Between a cut and the next link: a block owed something restarted or written from elsewhere.
    void BetweenLinks();

    // The moves the visits are made of.
    Move NoConfiguration();
    // The share of the connections over COM1 whose line fails as the link starts.
    static constexpr int kFailingStartPercent = 10;
    // Connected to the cabinet (any, unless one is asked for).
    Move Connected(std::optional<Program::Cabinet> cabinet = std::nullopt, int failingStartPercent = kFailingStartPercent);
    Move SelectPosition(int position);
    Move SelectRow(int row);
    // typed: what is typed into its dialog before OK (accept), made as the command is given.
    Move Run(TMainAction action, bool optional = false, bool accept = false, std::function<QString()> typed = {});
    Move Trigger(QAction* action, const QString& what);
    Move NewConfiguration();
    Move BlockItem(const QString& name);
    Move MainEvents(int count);
    Move ServiceKeys();
    Move Disconnected();
    Move LineAnswers();
    std::vector<Move> Channel(int position, std::vector<int> rows, TMainAction action, int deafPercent);
    // The moves of a channel visit (a calibration, the parameters, the write-value dialog).
    std::vector<Move> ChannelVisit(int visit, int deafPercent);
    std::vector<Move> WriteValue();
    std::vector<Move> EndMoves();
    // A link to the other cabinet, and its end.
    std::vector<Move> OtherCabinet();
    // How the walk ends: as a user ends the work (the line given back, the main window closed),
    // or with the main window closed, as its title bar closes it, inside an operation: while a
    // channel dialog is up, or while the program gives back what a calibration cut by a lost
    // line owed its block, whose leave goes unanswered, so that the give-back's box is up; or,
    // after a KAN-3 calibration cut so and a give-back its block did not answer, with a value
    // the walk writes to the set-point output through the write-value dialog, which the next
    // link may no longer give back over; or after a KAN-3 calibration cut once its scan drove the
    // set-point output, with the block put back to work by another master, which the next link
    // may write the output back to only on the user's word.
    enum class End { Usual, InChannelDialog, InGiveBack, SetPointByHand, SetPointLeftElsewhere };
    // What the walk does in the next window it meets inside an operation.
    enum class Inside { Nothing, CutLine, CutLineAfterDrive, CloseInChannelDialog, CloseInGiveBack };
    Move Arm(Inside inside);
    // A calibration visit whose line is cut for good while its dialog is up: the dialog is left
    // once the program has seen its link fail, and the block stays in calibration mode.
    // A KAN-3 one at afterDrive once its scan has driven the set-point output.
    std::vector<Move> CutCalibration(int visit, bool afterDrive);
    // The block in this position carries out what is written to it but does not answer (-1:
    // all answer again).
    Move WritesUnanswered(int position);
    // Another master puts the block in this position back to work (its leave).
    Move LeftElsewhere(int position);

    TForm1& form() { return program_.Form(); }
    QTreeWidgetItem* Node(int position);
    bool BlockPolled() const;
    void ClickAction(QAction* action);
    // A move that waits on the window acts again only now and then while it waits (every 50 ticks).
    bool Retry() const { return tries_ % 50 == 1; }

    Program& program_;
    Random& random_;
    Input input_;
    const int events_;
    const int seconds_;
    const int only_;
    bool Over() const;
    QElapsedTimer clock_;
    QElapsedTimer standing_;  // since the walk last acted
    // A window met and the events it still has, then how long it has been asked to close
    // (a box: how long it waits for its answer first).
    struct Met {
        QPointer<QWidget> window;
        int budget;
        int waitMs = 0;
        QElapsedTimer closing;
        std::optional<qint64> lastAttempt;
        bool accept = false;  // left with its OK button at the first attempt
        QString typed = {};   // typed before that
        bool untilLinkLost = false;  // closed only once the link has failed (its line was cut)
    };
    std::vector<Met> met_;
    // Whether a window met is due for another attempt to close it; one still open after the
    // limit is a fault.
    bool CloseDue(Met& met, const QString& name);
    // What the walk does inside the window in front when its end asks for it: the line cut for
    // good in a channel dialog, or the main window closed as by its title bar. True while it
    // waits there before it acts.
    bool ActInside(QWidget* front, bool box, Met& met);
    // The main window, asked to close at the end of the walk.
    Met mainWindow_{};
    std::vector<Move> moves_;
    size_t move_ = 0;
    int tries_ = 0;
    // QTest turns the event loop while it sends, and so do the program's handlers: a tick there
    // acts only in a window that came up meanwhile.
    Turns turns_;
    int visits_ = 0;
    int visitsDone_ = 0;
    int visitsGivenUp_ = 0;
    bool finishing_ = false;
    int deafBlock_ = -1;  // the position whose block does not echo in this visit
    QPointer<QMessageBox> failureBox_;  // a box shown for real that reports a failure
    bool failureBoxUp_ = false;
    // The worker's write target as the walk confirmed the write-value dialog, until its
    // operation is over.
    std::optional<std::pair<uint16_t, uint16_t>> walkWriting_;
    End end_ = End::Usual;
    Inside inside_ = Inside::Nothing;
    QElapsedTimer driveWait_;  // since the walk waits for a KAN-3 calibration to drive its output
    bool closedInside_ = false;  // the main window was asked to close inside an operation
    std::vector<int> order_;
    QStringList givenUp_;
    std::map<QString, int> reached_;  // windows met, by class
    std::unique_ptr<QObject> shownWatch_;
};

} // namespace walker
