// Export without a configuration open, while the window is connected to the simulated line of
// ten blocks, over Modbus TCP (in the private network namespace) and over a pseudo-terminal: the
// file holds the line as the tree shows it, and opened again it shows the same tree.
#include "app/main/config_file.h"
#include "common/inifile.h"
#include "platform/file_dialog.h"
#include "tests/mainwin/road_fixture.h"

#include <QTemporaryDir>

namespace {

class ExportRoad : public RoadFixture {
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        ASSERT_TRUE(files.isValid());
        platform::setFileDialogHook([this](const platform::FileDialogOptions&) { return fileName; });
    }
    void TearDown() override
    {
        platform::setFileDialogHook({});
        RoadFixture::TearDown();
    }
    QStringList NodeTexts() const
    {
        QStringList texts;
        for (int p = 0; p < kLinePositions; ++p) texts << node(p)->text(0);
        return texts;
    }
    void Trigger(TMainAction action)
    {
        form->ActionList1Update();
        ASSERT_TRUE(form->Action(action)->isEnabled());
        form->Action(action)->trigger();
    }

    QTemporaryDir files;
    QString fileName = files.filePath(QStringLiteral("line.zlk"));
};

TEST_P(ExportRoad, TheConnectedLineIsExportedAsTheTreeShowsIt)
{
    TForm1& f = *form;
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return LineSlots[9].Type == line.type(9); }, kLinkWaitMs));
    const QStringList shown = NodeTexts();
    ASSERT_NO_FATAL_FAILURE(Trigger(TMainAction::ExportConfig));
    EXPECT_EQ(takeTexts(), std::vector<QString>{});
    EXPECT_EQ(f.FMode, 0);
    EXPECT_TRUE(f.FLink->SessionUp());

    common::TIniFile ini;
    ASSERT_TRUE(common::ReadIniFile(fileName, ini));
    TConfigFileData data;
    ASSERT_TRUE(TakeConfig(ini, data));
    for (int p = 0; p < kLinePositions; ++p) EXPECT_EQ(data.Device[size_t(p)], line.type(p)) << p;
    // KNO-5 has no TCP/IP settings: its block is written, holding nothing the program knows.
    EXPECT_EQ(data.Ext, std::vector<uint8_t>(32, 0));

    // Opened without the link, the file shows the tree the connection showed.
    f.TransStopExecute();
    ASSERT_TRUE(waitForLinkEnd());
    ASSERT_NO_FATAL_FAILURE(Trigger(TMainAction::FileLoadConfig));
    EXPECT_EQ(f.FMode, 1);
    EXPECT_EQ(NodeTexts(), shown);
    EXPECT_EQ(takeTexts(), std::vector<QString>{});
}

INSTANTIATE_TEST_SUITE_P(BothLinks, ExportRoad, ::testing::Values(Link::Rtu, Link::Tcp), linkName);

} // namespace
