// The configuration of a file on the main window, offscreen with the delivered plug-ins: a new
// configuration edited through the menus and the tree, saved, closed with its question, opened
// again from the file dialog, a dropped file and the command line, and the write of a file's
// configuration from the service display, cancelled in the upload dialog.
#include "window_fixture.h"

#include "app/grid/ex_grid.h"
#include "app/main/uploader_form.h"
#include "common/ex_controls.h"
#include "platform/file_dialog.h"
#include "tests/file_dialog_script.h"
#include "tests/qt_printers.h"

#include <QDir>
#include <QLabel>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <deque>

namespace {

const QString kSuffix = QStringLiteral(" - Настройка блоков ZELK");

class ConfigWindow : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(files_.isValid());
        platform::setMessageBoxHook([this](const QString&, const QString& text, platform::MsgIcon icon,
                                           platform::MsgButtons) {
            boxes.push_back({QString(), text, icon});
            if (answers_.empty()) return int(platform::IdOk);
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
        platform::setFileDialogHook([this](const platform::FileDialogOptions&) {
            if (chosen_.empty()) return QString();
            const QString name = chosen_.front();
            chosen_.pop_front();
            return name;
        });
        CopyPlugins(DeliveredPlugins());
    }
    void TearDown() override
    {
        platform::setFileDialogHook({});
        WindowFixture::TearDown();
    }

    // Status panel 2 once the window has caught up.
    QString LinkState() const
    {
        form->ActionList1Update();
        return form->StatPanels[2]->text();
    }
    QTreeWidgetItem* Node(int position) const { return form->FRootNode->child(position); }
    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const ShownBox& box : boxes) texts.push_back(box.text);
        return texts;
    }
    QString Path(const char* name) const { return files_.filePath(QString::fromLatin1(name)); }
    // A configuration file of the given lines.
    QString WriteFile(const char* name, const char* text) const
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    void Trigger(TMainAction action)
    {
        form->ActionList1Update();
        ASSERT_TRUE(form->Action(action)->isEnabled());
        form->Action(action)->trigger();
    }

    QTemporaryDir files_;
    std::deque<int> answers_;
    std::deque<QString> chosen_;
};

TEST_F(ConfigWindow, NewConfigurationEditedSavedClosedAndOpenedAgain)
{
    TForm1& f = Start();
    Trigger(TMainAction::FileNewConfig);
    EXPECT_EQ(f.FMode, 1);
    EXPECT_EQ(f.windowTitle(), "Безымянный" + kSuffix);
    EXPECT_EQ(LinkState(), "Конфигурирование");
    EXPECT_EQ(Node(3)->text(0), "3: (Нет блока)");
    EXPECT_TRUE(f.TreeCard->dragEnabled());

    PutBlock(0, "KNO-5");
    PutBlock(3, "KHT-7");
    PutBlock(4, "KDV-31");
    EXPECT_TRUE(f.FModified);
    EXPECT_EQ(Node(0)->text(0), "0: KNO-5");
    EXPECT_EQ(Node(3)->text(0), "3: KHT-7");
    // The selected block's channels with their registers and bits.
    f.TreeCard->setCurrentItem(Node(4));
    EXPECT_EQ(f.Notebook->currentIndex(), 3);
    ASSERT_EQ(f.ChanGrid1->Rows()->Count(), 14);
    EXPECT_EQ(f.ChanGrid1->Cells(0, 1), "DOUT2");
    EXPECT_EQ(f.ChanGrid1->Cells(2, 1), "11");  // after KHT-7's 8 inputs and 2 outputs
    EXPECT_EQ(f.ChanGrid1->Cells(3, 1), "2");
    f.TreeCard->setCurrentItem(f.FRootNode);
    EXPECT_EQ(f.Notebook->currentIndex(), 0);
    EXPECT_EQ(f.CardGrid0->Cells(0, 3), "3: KHT-7");

    // Closing asks about the unsaved changes; Cancel keeps the configuration.
    answers_ = {platform::IdCancel};
    Trigger(TMainAction::FileCloseConfig);
    EXPECT_EQ(Texts(), std::vector<QString>{"Сохранить изменения в Безымянный?"});
    EXPECT_EQ(f.FMode, 1);

    // Saved (the dialog adds the extension to a typed name, as the last test shows).
    chosen_ = {Path("line.zlk")};
    Trigger(TMainAction::FileSaveConfig);
    EXPECT_TRUE(QFile::exists(Path("line.zlk")));
    EXPECT_FALSE(f.FModified);
    EXPECT_EQ(f.windowTitle(), "line.zlk" + kSuffix);

    boxes.clear();
    Trigger(TMainAction::FileCloseConfig);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(f.FMode, 0);
    EXPECT_EQ(f.windowTitle(), "Настройка блоков ZELK");
    EXPECT_EQ(LinkState(), "Отключено");
    EXPECT_EQ(Node(3)->text(0), "3: ?");
    EXPECT_FALSE(f.TreeCard->dragEnabled());

    chosen_ = {Path("line.zlk")};
    Trigger(TMainAction::FileLoadConfig);
    EXPECT_EQ(f.FMode, 1);
    EXPECT_EQ(f.windowTitle(), "line.zlk" + kSuffix);
    EXPECT_EQ(Node(3)->text(0), "3: KHT-7");
    EXPECT_EQ(Node(4)->text(0), "4: KDV-31");
    EXPECT_FALSE(f.FModified);
}

TEST_F(ConfigWindow, MovingDeletingAndTheirEnabling)
{
    TForm1& f = Start();
    Trigger(TMainAction::FileNewConfig);
    PutBlock(0, "KNO-5");
    PutBlock(5, "KDV-31");
    f.ActionList1Update();
    EXPECT_TRUE(f.Action(TMainAction::CardUp)->isEnabled());
    EXPECT_TRUE(f.Action(TMainAction::CardDown)->isEnabled());
    Trigger(TMainAction::CardUp);
    EXPECT_EQ(Node(4)->text(0), "4: KDV-31");
    EXPECT_EQ(f.TreeCard->currentItem(), Node(4));  // the selection follows the block

    // A drag onto position 0 is refused; onto another position the block moves.
    f.TreeCardStartDrag();
    EXPECT_FALSE(f.TreeCardDragOver(Node(0)));
    EXPECT_TRUE(f.TreeCardDragOver(Node(9)));
    f.TreeCardDragDrop(Node(9));
    EXPECT_EQ(Node(9)->text(0), "9: KDV-31");
    EXPECT_EQ(f.TreeCard->currentItem(), Node(9));

    answers_ = {platform::IdYes};
    Trigger(TMainAction::CardDel);
    EXPECT_EQ(Texts().back(), "Удалить блок \"9: KDV-31\"?");
    EXPECT_EQ(Node(9)->text(0), "9: (Нет блока)");
    f.ActionList1Update();
    EXPECT_FALSE(f.Action(TMainAction::CardDel)->isEnabled());
    EXPECT_TRUE(f.Action(TMainAction::FileSaveConfig)->isEnabled());
}

TEST_F(ConfigWindow, ADroppedFileAndTheCommandLineOpenAConfiguration)
{
    const QString name = WriteFile("dropped.zlk", "[Main]\r\nType=ZELKConfig\r\n[Config]\r\nDevice0=4\r\nDevice2=69\r\n");
    // The command-line file is named before the window starts; a drop comes once it runs.
    struct Case { const char* how; bool commandLine; std::function<void(TForm1&)> open; };
    const Case cases[] = {
        {"dropped", false, [&](TForm1& f) {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(name)});
             QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&f, &enter);
             ASSERT_TRUE(enter.isAccepted());
             QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&f, &drop);
             QApplication::processEvents();
         }},
        {"command line", true, [](TForm1&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Make();
        if (c.commandLine) form->SetCommandLineFile(name);
        form->show();
        QApplication::processEvents();
        QApplication::processEvents();
        c.open(*form);
        EXPECT_EQ(form->FMode, 1);
        EXPECT_EQ(form->windowTitle(), "dropped.zlk" + kSuffix);
        EXPECT_EQ(Node(2)->text(0), "2: KDV-9");
        EXPECT_EQ(LinkState(), "Конфигурирование");
        form.reset();
    }
}

TEST_F(ConfigWindow, ClosingTheWindowWithUnsavedChanges)
{
    TForm1& f = Start();
    Trigger(TMainAction::FileNewConfig);
    PutBlock(2, "KDV-31");
    struct Step { std::deque<int> answers; std::deque<QString> chosen; bool closed; };
    const Step steps[] = {
        {{platform::IdCancel}, {}, false},
        {{platform::IdYes}, {}, false},  // the save dialog cancelled
        {{platform::IdYes}, {Path("at-close.zlk")}, true},
    };
    for (const Step& s : steps) {
        answers_ = s.answers;
        chosen_ = s.chosen;
        boxes.clear();
        EXPECT_EQ(f.close(), s.closed);
        EXPECT_EQ(Texts(), std::vector<QString>{"Сохранить изменения в Безымянный?"});
    }
    EXPECT_TRUE(QFile::exists(Path("at-close.zlk")));
}

TEST_F(ConfigWindow, ImportKeepsTheFileNameAndMarksTheChange)
{
    const QString other = WriteFile("other.zlk", "[Main]\r\nType=ZELKConfig\r\n[Config]\r\nDevice0=4\r\nDevice6=42\r\n");
    TForm1& f = Start();
    Trigger(TMainAction::FileNewConfig);
    PutBlock(0, "KNO-5");
    chosen_ = {Path("mine.zlk")};
    Trigger(TMainAction::FileSaveAs);
    ASSERT_EQ(f.FFileName, Path("mine.zlk"));
    chosen_ = {other};
    Trigger(TMainAction::ImportConfig);
    EXPECT_EQ(f.FFileName, Path("mine.zlk"));
    EXPECT_TRUE(f.FModified);
    EXPECT_EQ(Node(6)->text(0), "6: KHT-7");
    EXPECT_EQ(f.windowTitle(), "mine.zlk" + kSuffix);

    // Export writes the other file and keeps this one with its unsaved change.
    chosen_ = {Path("exported.zlk")};
    Trigger(TMainAction::ExportConfig);
    EXPECT_TRUE(QFile::exists(Path("exported.zlk")));
    EXPECT_EQ(f.FFileName, Path("mine.zlk"));
    EXPECT_TRUE(f.FModified);
}

TEST_F(ConfigWindow, ACancelledUploadKeepsTheConfigurationAndItsChanges)
{
    TForm1& f = Start();
    Trigger(TMainAction::FileNewConfig);
    PutBlock(0, "KNO-5");
    PutBlock(1, "KDV-31");
    f.ActionList1Update();
    EXPECT_FALSE(f.Action(TMainAction::SaveConfig)->isEnabled());
    f.FServiceMode = true;  // the service display writes a file's configuration too
    bool offered = false;
    QTimer::singleShot(0, &f, [&] {
        auto* dialog = qobject_cast<TUploader*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        offered = dialog->RBCom->isChecked() && !dialog->RBTcp->isEnabled();
        dialog->Button1->click();
    });
    Trigger(TMainAction::SaveConfig);
    EXPECT_TRUE(offered);
    EXPECT_EQ(f.FMode, 1);
    EXPECT_TRUE(f.FModified);
}

// The name a user types into the real save dialogs: the dialog adds the extension before it asks
// about replacing a file, so the question concerns the file that is then written, and No writes
// nothing, for Export, Save and Save As alike.
TEST_F(ConfigWindow, ATypedNameAsksBeforeReplacingTheFileWritten)
{
    platform::setFileDialogHook({});
    TForm1& f = Start();
    Trigger(TMainAction::FileNewConfig);
    PutBlock(1, "KDV-31");
    const QByteArray old = "[Old]\r\nk=v\r\n";
    const auto contents = [&] {
        QFile file(Path("x.zlk"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Export leaves the configuration unnamed, so Save asks for a name; Save As then proposes it.
    for (TMainAction action : {TMainAction::ExportConfig, TMainAction::FileSaveConfig, TMainAction::FileSaveAs}) {
        SCOPED_TRACE(int(action));
        WriteFile("x.zlk", old.constData());
        for (int answer : {int(platform::IdNo), int(platform::IdYes)}) {
            boxes.clear();
            answers_ = {answer};
            const auto dialog = typeIntoNextFileDialog(files_.path(), QStringLiteral("x"));
            Trigger(action);
            EXPECT_TRUE(dialog->Shown);
            EXPECT_EQ(dialog->StayedOpen, answer == platform::IdNo);
            EXPECT_EQ(Texts(), std::vector<QString>{"x.zlk уже существует.\nЗаменить?"});
            EXPECT_EQ(QDir(files_.path()).entryList(QDir::Files), QStringList{"x.zlk"});
            if (answer == platform::IdNo)
                EXPECT_EQ(contents(), old);
            else
                EXPECT_TRUE(contents().contains("Device1=64\r\n")) << contents().toStdString();
        }
    }
    EXPECT_EQ(f.FFileName, Path("x.zlk"));
    EXPECT_EQ(f.windowTitle(), "x.zlk" + kSuffix);
}

} // namespace
