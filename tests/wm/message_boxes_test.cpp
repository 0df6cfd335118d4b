// Two boxes raised at once by a lost link under a stay-on-top calibration dialog, on a real X
// server with a window manager: the link worker's report and the dialog's read error on its
// next tick, raised as the program raises them. The user must see one box at a time, framed
// and over the dialog (the screen shows it where the X server has it), and a real click on its
// button must answer it.
#include "app/link/linkmessages.h"
#include "app/service/clbr_texts.h"
#include "platform/message_box.h"
#include "tests/qt_printers.h"
#include "tests/wm/virtual_display.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QImage>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <thread>

namespace {

const QString kLinkLost = QStringLiteral("Ошибка соединения с ведущим блоком 10.77.0.1. "
                                         "Возможно, режим ведущего блока не является рабочим.");

// What a box looked like on the screen when it was answered.
struct SeenBox {
    QString text;
    QRect place;           // client area on the screen, as the X server has it
    QList<int> frame;      // the window manager's frame: left, right, top, bottom
    bool active = false;   // the window manager's active window
};

// The share of the pixels of the screen at the place that differ from the widget's own picture.
double unlikeOnScreen(QWidget* widget, const QRect& place)
{
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, place.x(), place.y(), place.width(), place.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (screen.size() != own.size())
        return 1;
    qint64 differ = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            differ += screen.pixel(x, y) != own.pixel(x, y);
    return double(differ) / (own.width() * own.height());
}

// The window the X server has the window transient for (the window manager keeps it above
// that one), 0 when none.
unsigned long transientFor(unsigned long window)
{
    const QString said = wm::runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                               QStringLiteral("WM_TRANSIENT_FOR")});
    return said.section(QLatin1Char('#'), 1).trimmed().toULong(nullptr, 16);
}

QList<QMessageBox*> visibleBoxes()
{
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes << box;
    return boxes;
}

// Answers each box the user would see with a real click on its OK button, once the window
// manager has framed and activated it, and notes where it was.
class ScreenAnswerer {
public:
    ScreenAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(20);
    }
    std::vector<SeenBox> seen;
    QStringList unanswered;  // never in front and on the screen, or the click did not answer them
    int mostUpAtOnce = 0;

private:
    void look()
    {
        const QList<QMessageBox*> boxes = visibleBoxes();
        mostUpAtOnce = std::max(mostUpAtOnce, int(boxes.size()));
        if (boxes.isEmpty()) {
            waiting_.invalidate();
            return;
        }
        if (!waiting_.isValid())
            waiting_.start();
        if (!clicked_ || !clicked_->isVisible()) {
            for (QMessageBox* box : boxes)
                if (clickInFront(box))
                    return;
        }
        // A box that never came in front, or a click that did not answer it: noted, and the
        // box closed so that the test ends.
        if (waiting_.hasExpired(kAnswerTimeoutMs)) {
            QMessageBox* box = clicked_ && clicked_->isVisible() ? clicked_.data() : boxes.front();
            unanswered << box->text();
            box->button(QMessageBox::Ok)->click();
            waiting_.invalidate();
        }
    }
    bool clickInFront(QMessageBox* box)
    {
        const unsigned long window = box->winId();
        SeenBox s{box->text(), wm::screenGeometry(window), wm::frameExtents(window), wm::activeWindow() == window};
        if (s.frame.isEmpty() || !s.active || !box->windowHandle()->isExposed())
            return false; // not yet managed, or not the one in front
        // What the screen shows there is the box, painted in full.
        if (unlikeOnScreen(box, s.place) > 0.05)
            return false;
        seen.push_back(s);
        const QAbstractButton* ok = box->button(QMessageBox::Ok);
        clicked_ = box;
        waiting_.start();
        wm::clickAt(s.place.topLeft() + ok->mapTo(box, ok->rect().center()));
        return true;
    }
    static constexpr int kAnswerTimeoutMs = 10000;
    QTimer timer_;
    QPointer<QMessageBox> clicked_;
    QElapsedTimer waiting_;  // since a box is up unanswered
};

TEST(MessageBoxesOnScreen, TwoBoxesFromALostLinkAreAnsweredOneAfterTheOtherByClicks)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("10.77.0.1 - Настройка блоков ZELK"));
    window.resize(900, 700);
    window.show();
    // Named as the program names its main window: the worker's box belongs to it, and is held
    // over the dialog in front.
    platform::setMainWindow(&window);
    QDialog dialog(&window);
    dialog.setWindowTitle(QStringLiteral("Калибровка KAM-3"));
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
    dialog.resize(720, 520);

    // The dialog's tick reads the exchange, finds the read error and says so, while the link's
    // worker reports the lost link.
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        std::thread([] { PostLinkMessage(kLinkLost.toStdString(), LinkIcon::Warning); }).join();
        platform::messageBox(&dialog, QStringLiteral("ZELKSetup"), service::ClbrTexts::ReadError, platform::MsgIcon::Error);
    });
    ScreenAnswerer answerer;
    QRect dialogPlace;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wm::frameExtents(dialog.winId()).isEmpty(); }, 20000));
        dialogPlace = wm::screenGeometry(dialog.winId());
        tick.start(0);
        const bool answered = QTest::qWaitFor([&] { return answerer.seen.size() == 2 && visibleBoxes().isEmpty(); }, 60000);
        EXPECT_TRUE(answered) << answerer.seen.size();
        dialog.reject();
    });
    dialog.exec();

    EXPECT_EQ(answerer.mostUpAtOnce, 1);
    EXPECT_EQ(answerer.unanswered, QStringList());
    ASSERT_EQ(answerer.seen.size(), 2u);
    QStringList texts;
    for (const SeenBox& box : answerer.seen) {
        texts << box.text;
        EXPECT_TRUE(dialogPlace.contains(box.place)) << box.text.toStdString();
        EXPECT_GT(box.frame.value(2), 0) << box.text.toStdString() << ": no title bar";
        // Centred over it, give or take the frames.
        const QRect middle(dialogPlace.topLeft() + QPoint(dialogPlace.width() / 4, dialogPlace.height() / 4),
                           dialogPlace.size() / 2);
        EXPECT_TRUE(middle.contains(box.place.center())) << box.text.toStdString();
    }
    texts.sort();
    QStringList raised{kLinkLost, service::ClbrTexts::ReadError};
    raised.sort();
    EXPECT_EQ(texts, raised);
}

// The program's main window as the program makes it, told to the platform layer, and the
// calibration log's window beside it, apart on the screen; both framed by the window manager.
class MainAndLogWindows : public ::testing::Test {
protected:
    MainAndLogWindows() : log(&window)
    {
        window.setWindowTitle(QStringLiteral("10.77.0.1 - Настройка блоков ZELK"));
        window.setGeometry(40, 60, 640, 480);
        platform::setMainWindow(&window);
        log.setWindowFlag(Qt::Window);
        log.setWindowTitle(QStringLiteral("clbr.log - Журнал калибровки"));
        log.setGeometry(740, 60, 500, 400);
        window.show();
        log.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return framed(window) && framed(log); }, 20000));
        windowPlace = wm::screenGeometry(window.winId());
        logPlace = wm::screenGeometry(log.winId());
    }
    static bool framed(QWidget& widget) { return !wm::frameExtents(widget.winId()).isEmpty(); }
    // The box's middle lies in the middle half of the main window: centred over it, give or
    // take the frames.
    bool overMainWindow(const QRect& place) const
    {
        const QRect middle(windowPlace.topLeft() + QPoint(windowPlace.width() / 4, windowPlace.height() / 4),
                           windowPlace.size() / 2);
        return middle.contains(place.center()) && !logPlace.intersects(place);
    }

    QMainWindow window;
    QPlainTextEdit log;
    QRect windowPlace;
    QRect logPlace;
};

TEST_F(MainAndLogWindows, BoxesAskedWhileOneIsUpAreAnsweredByClicksInTheOrderTheyWereAsked)
{
    // The main window in front asks, and asks again from the loop of each box that waits; the
    // first box is up meanwhile.
    wm::activate(window.winId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 20000));
    const QStringList asked{QStringLiteral("Нет ответа"), QStringLiteral("Ошибка записи"),
                            service::ClbrTexts::ReadError, kLinkLost};
    ScreenAnswerer answerer;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] { platform::messageBox(nullptr, QStringLiteral("ZELKSetup"), asked[3]); });
            platform::messageBox(&window, QStringLiteral("ZELKSetup"), asked[2], platform::MsgIcon::Error);
        });
        platform::messageBox(&window, QStringLiteral("ZELKSetup"), asked[1], platform::MsgIcon::Error);
    });
    platform::messageBox(&window, QStringLiteral("ZELKSetup"), asked[0], platform::MsgIcon::Error);

    EXPECT_EQ(answerer.mostUpAtOnce, 1);
    EXPECT_EQ(answerer.unanswered, QStringList());
    QStringList texts;
    for (const SeenBox& box : answerer.seen) {
        texts << box.text;
        EXPECT_TRUE(overMainWindow(box.place)) << box.text.toStdString() << " at " << box.place.x() << "," << box.place.y();
        EXPECT_GT(box.frame.value(2), 0) << box.text.toStdString() << ": no title bar";
    }
    EXPECT_EQ(texts, asked);
}

TEST_F(MainAndLogWindows, LinkWorkersBoxComesUpOverTheMainWindowWhileAnotherProgramIsActive)
{
    // Another program in front, away from both windows.
    QProcess other;
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("+60+800"),
                                             QStringLiteral("Другая программа")});
    ASSERT_TRUE(other.waitForStarted());
    const QString found = wm::runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                                  QStringLiteral("--class"), QStringLiteral("Xmessage")});
    const unsigned long otherWindow = found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).toULong();
    ASSERT_NE(otherWindow, 0u);
    wm::activate(otherWindow);
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeWindow(); }, 20000));

    ScreenAnswerer answerer;
    std::thread([] { PostLinkMessage(kLinkLost.toStdString(), LinkIcon::Warning); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return answerer.seen.size() == 1 && visibleBoxes().isEmpty(); }, 60000));
    EXPECT_EQ(answerer.unanswered, QStringList());
    ASSERT_EQ(answerer.seen.size(), 1u);
    const SeenBox& box = answerer.seen.front();
    EXPECT_EQ(box.text, kLinkLost);
    EXPECT_TRUE(overMainWindow(box.place)) << "box at " << box.place.x() << "," << box.place.y();
    EXPECT_GT(box.frame.value(2), 0) << "no title bar";
}

TEST_F(MainAndLogWindows, WorkersBoxOverAModalDialogStaysInFrontWhenTheDialogIsFreed)
{
    // An export's busy dialog, modal, is up over the main window when the link's worker reports
    // a broken port; the conversion then ends and the dialog is freed with the box up. The box
    // comes up in front of the dialog, and stays in front, framed, until a real click answers it.
    wm::activate(window.winId());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 20000));
    auto dialog = std::make_unique<QDialog>(&window);
    dialog->setWindowTitle(QStringLiteral("Экспорт"));
    dialog->setModal(true);
    dialog->resize(420, 160);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed(*dialog); }, 20000));
    const QRect dialogPlace = wm::screenGeometry(dialog->winId());

    std::thread([] { PostLinkMessage("COMPORT error, terminate", LinkIcon::Error); }).join();
    QPointer<QMessageBox> box;
    const bool inFront = QTest::qWaitFor([&] {
        box = visibleBoxes().value(0);
        return box && framed(*box) && wm::activeWindow() == box->winId();
    }, 20000);
    ASSERT_TRUE(inFront);
    EXPECT_TRUE(dialogPlace.contains(wm::screenGeometry(box->winId()).center()));
    EXPECT_EQ(transientFor(box->winId()), dialog->winId());
    dialog.reset();

    ScreenAnswerer answerer;
    // Gone once answered (or closed by the answerer when no click could answer it).
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box; }, 60000));
    EXPECT_EQ(answerer.unanswered, QStringList());
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen.front().text, QStringLiteral("COMPORT error, terminate"));
    EXPECT_GT(answerer.seen.front().frame.value(2), 0) << "no title bar";
}

} // namespace
