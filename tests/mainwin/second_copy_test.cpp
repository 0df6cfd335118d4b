// Two copies of the program on one COM port. The first is the window of this test, connected
// to the simulated line on COM1; the second is this test program run again as a process of
// its own, whose window then connects to the same COM1. Outside a private namespace, so that
// the second copy has the privileges of the first (the kernel's exclusive mode lets a
// privileged program through).
#include "app/grid/ex_grid.h"
#include "app/link/linkglobals.h"
#include "app/main/maintexts.h"
#include "tests/link/worker_fixture.h"
#include "tests/mainwin/road_fixture.h"
#include "tests/mainwin/window_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char kSecondCopyCase[] = "SecondCopy.DISABLED_ConnectsToAPortInUse";
// The variable that names the first copy's port to the second, as a user would.
constexpr char kPortVariable[] = "ZELK_COM1";

class SecondCopy : public WindowFixture {};

class FirstCopy : public RoadFixture {
protected:
    FirstCopy() { serveTcp = false; }

    // The second copy's run: its exit code, and what it printed.
    std::pair<int, QString> RunSecondCopy()
    {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("GTEST_FILTER"));
        env.insert(QString::fromLatin1(kPortVariable), QString::fromStdString(pty.devicePath()));
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_also_run_disabled_tests"),
                      QStringLiteral("--gtest_filter=") + QString::fromLatin1(kSecondCopyCase)});
        // The first window goes on with its link meanwhile.
        if (!QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 120000)) {
            second.kill();
            second.waitForFinished();
            return {-1, QStringLiteral("the second copy did not end")};
        }
        const int code = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
        return {code, QString::fromLocal8Bit(second.readAll())};
    }

    // The block column of the line's grid, as the window shows it with the line selected.
    std::vector<QString> BlockTexts() const
    {
        std::vector<QString> texts;
        for (int row = 0; row < form->CardGrid0->Rows()->Count(); ++row)
            texts.push_back(form->CardGrid0->Cells(1, row));
        return texts;
    }
};

} // namespace

// Run only as the second copy, by the test below.
TEST_F(SecondCopy, DISABLED_ConnectsToAPortInUse)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty(kPortVariable));
    CopyPlugins(DeliveredPlugins());
    TForm1& f = Start();
    boxes.clear();
    f.SetConnectDialog([](TForm1& form) {
        std::strcpy(form.FComName, "COM1");
        form.FBaudCode = 9;
        form.FRtuAddr = 1;
        return 100;
    });
    f.TransStartExecute();
    const bool opened = ComLinkOpen;
    if (opened) f.StopLink();
    EXPECT_FALSE(opened);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, MainTexts::CannotOpenPort + QStringLiteral("COM1."));
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(f.StatPanels[2]->text(), MainTexts::Disconnected);
}

TEST_P(FirstCopy, ASecondCopyCannotOpenThePortAndTheLineGoesOnUntouched)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    form->TreeCard->setCurrentItem(form->TreeCard->topLevelItem(0));

    const auto [code, output] = RunSecondCopy();
    EXPECT_EQ(code, 0) << output.toStdString();

    // Healthy exchanges go on: a status poll comes every ninth cycle, so this many requests
    // bring the line's state in again more than once.
    const size_t until = responder.requestCount() + 40;
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.requestCount() >= until; }, 30000));
    QApplication::processEvents();
    EXPECT_EQ(takeTexts(), std::vector<QString>{});
    EXPECT_TRUE(form->FLink->SessionUp());
    EXPECT_EQ(linkState(), MainTexts::LinkWorking);
    const std::vector<QString> blocks = BlockTexts();
    EXPECT_NE(std::count_if(blocks.begin(), blocks.end(), [](const QString& t) { return !t.isEmpty(); }), 0);
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), MainTexts::FaultyBlock), 0);
}

INSTANTIATE_TEST_SUITE_P(Rtu, FirstCopy, ::testing::Values(Link::Rtu), linkName);
