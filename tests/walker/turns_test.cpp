// The walk's own turns and clicks (turns.h, input.h): whatever a tick does inside the walk's own
// input happens in a window that input brought up, and the second half of a double click comes
// when the window system would deliver it. A window the walk did not bring up is the program's.
#include "tests/walker/input.h"
#include "tests/walker/journal.h"
#include "tests/walker/turns.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class WalkerTurns : public ::testing::Test {
protected:
    void SetUp() override
    {
        walker::openJournal(-1, false);
        main.setGeometry(100, 100, 600, 400);
        main.show();
        // The walk's ticks, as often as the event loop turns: each notes where it may act.
        QObject::connect(&tick, &QTimer::timeout, [this] {
            QWidget* front = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &main;
            (turns.MayAct(front) ? actedIn : stoodBefore).push_back(front->objectName().toStdString());
        });
        tick.start(0);
    }

    QMainWindow main;
    walker::Turns turns;
    walker::Random random{1};
    walker::Input input{random};
    QTimer tick;
    std::vector<std::string> actedIn, stoodBefore;
};

// A box answered by a double click on its button: the first click closes it and the loop turns
// before the second comes. A tick there acted in the main window and started a visit of its own,
// whose window then passed for one that the second click had brought up (a false failure).
TEST_F(WalkerTurns, ATickInsideTheWalksOwnDoubleClickLeavesTheMainWindowAlone)
{
    main.setObjectName(QStringLiteral("main window"));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("box"), QStringLiteral("answered twice"), QMessageBox::Ok, &main);
    box.setObjectName(QStringLiteral("box"));
    QTimer::singleShot(0, &box, [&] {
        ASSERT_TRUE(box.isVisible());
        const walker::Turns::Turn turn(turns);  // the tick that answers the box
        actedIn.clear();
        stoodBefore.clear();
        QAbstractButton* ok = box.button(QMessageBox::Ok);
        input.DoubleClick(ok, ok->rect().center());
    });
    box.exec();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(actedIn, std::vector<std::string>{});
    EXPECT_NE(std::find(stoodBefore.begin(), stoodBefore.end(), "main window"), stoodBefore.end());
}

// A click whose handler opens a dialog: the walk goes on in the dialog's own loop.
TEST_F(WalkerTurns, ATickInsideTheWalksOwnClickActsInTheDialogItOpened)
{
    auto* open = new QPushButton(QStringLiteral("open"), &main);
    open->setGeometry(10, 10, 100, 30);
    open->show();
    QDialog dialog(&main);
    dialog.setObjectName(QStringLiteral("dialog"));
    QObject::connect(open, &QPushButton::clicked, &dialog, [&] {
        QTimer::singleShot(50, &dialog, &QDialog::accept);
        dialog.exec();
    });
    {
        const walker::Turns::Turn turn(turns);  // the tick that clicks "open"
        input.Click(open, open->rect().center());
    }
    EXPECT_NE(std::find(actedIn.begin(), actedIn.end(), "dialog"), actedIn.end());
}

// A double click on a button that opens a dialog: the second press comes while the first is
// handled, in the dialog's loop, and lands on the dialog's button under the pointer.
TEST_F(WalkerTurns, TheSecondClickLandsInTheDialogTheFirstOpened)
{
    auto* open = new QPushButton(QStringLiteral("open"), &main);
    open->setGeometry(10, 10, 100, 30);
    open->show();
    int opened = 0;
    QDialog dialog(&main);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), &dialog);
    cancel->setGeometry(0, 0, 100, 30);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    bool guardClosedIt = false;
    QObject::connect(open, &QPushButton::clicked, &dialog, [&] {
        ++opened;
        // The dialog comes up with its button where the pointer is.
        dialog.move(open->mapToGlobal(open->rect().center()) - cancel->mapTo(&dialog, cancel->rect().center()));
        QTimer::singleShot(5000, &dialog, [&] {
            guardClosedIt = true;
            dialog.reject();
        });
        dialog.exec();
    });
    const walker::Turns::Turn turn(turns);
    input.DoubleClick(open, open->rect().center());
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(guardClosedIt) << "the second click did not reach the dialog";
}

} // namespace
