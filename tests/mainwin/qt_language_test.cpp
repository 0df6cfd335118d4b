// Qt's own texts in the program's language while the system's locale is another one (the test
// runs under an English locale): the standard buttons of the window's question, its open and
// save dialogs and the print dialog, all shown for real, offscreen.
#include "window_fixture.h"

#include "app/main/qt_language.h"
#include "platform/file_dialog.h"
#include "tests/dialog_test_helpers.h"
#include "tests/front_box.h"
#include "tests/qt_printers.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <functional>

namespace {

// The texts of a dialog's visible controls of a kind, without accelerator markers.
template <typename Control>
QStringList shownTexts(const QWidget* dialog)
{
    QStringList texts;
    for (const Control* control : dialog->findChildren<Control*>())
        if (control->isVisibleTo(dialog) && !control->text().isEmpty())
            texts << QString(control->text()).remove(QLatin1Char('&'));
    texts.sort();
    return texts;
}

// The script runs on the next dialog of the kind that is shown, then the dialog is cancelled.
template <typename Dialog>
void onShownDialog(const std::function<void(Dialog*)>& script)
{
    onOpenDialog<Dialog>([script](Dialog* dialog) {
        script(dialog);
        dialog->reject();
    });
}

class QtLanguage : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_NE(QLocale::system().language(), QLocale::Russian) << "the test needs another system language";
        ASSERT_TRUE(LoadQtTranslations());
        CopyPlugins(DeliveredPlugins());
        Start();
        platform::setMessageBoxHook({});
        platform::setFileDialogHook({});
        platform::setPrintDialogHook({});
    }
    void Trigger(TMainAction action)
    {
        form->ActionList1Update();
        ASSERT_TRUE(form->Action(action)->isEnabled());
        form->Action(action)->trigger();
    }
};

TEST_F(QtLanguage, StandardButtonsAndDialogsSpeakRussian)
{
    // Opening a file: Qt's own file dialog.
    QStringList labels, buttons;
    onShownDialog<QFileDialog>([&](QFileDialog* d) {
        labels = shownTexts<QLabel>(d);
        buttons = shownTexts<QAbstractButton>(d);
    });
    ASSERT_NO_FATAL_FAILURE(Trigger(TMainAction::FileLoadConfig));
    EXPECT_EQ(labels, QStringList({"Имя файла:", "Перейти к:", "Типы файлов:"}));
    EXPECT_TRUE(buttons.contains("Открыть") && buttons.contains("Отмена")) << buttons.join(" | ").toStdString();

    // Saving an edited configuration.
    ASSERT_NO_FATAL_FAILURE(Trigger(TMainAction::FileNewConfig));
    ASSERT_NO_FATAL_FAILURE(PutBlock(0, "KNO-5"));
    buttons.clear();
    onShownDialog<QFileDialog>([&](QFileDialog* d) { buttons = shownTexts<QAbstractButton>(d); });
    ASSERT_NO_FATAL_FAILURE(Trigger(TMainAction::FileSaveAs));
    EXPECT_TRUE(buttons.contains("Сохранить") && buttons.contains("Отмена")) << buttons.join(" | ").toStdString();

    // Closing it asks with the standard buttons; Cancel keeps it.
    buttons.clear();
    QString question;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = waitForFrontBox();
        ASSERT_TRUE(box);
        question = box->text();
        buttons = shownTexts<QAbstractButton>(box);
        clickBoxButton(box, QMessageBox::Cancel);
    });
    ASSERT_NO_FATAL_FAILURE(Trigger(TMainAction::FileCloseConfig));
    EXPECT_EQ(question, "Сохранить изменения в Безымянный?");
    EXPECT_EQ(buttons, QStringList({"Да", "Нет", "Отмена"}));
    EXPECT_EQ(form->FMode, 1);

    // The print dialog.
    buttons.clear();
    onShownDialog<QPrintDialog>([&](QPrintDialog* d) { buttons = shownTexts<QAbstractButton>(d); });
    QPrinter printer;
    EXPECT_FALSE(platform::printDialog(form.get(), &printer));
    EXPECT_TRUE(buttons.contains("Печать") && buttons.contains("Отмена")) << buttons.join(" | ").toStdString();
}

} // namespace
