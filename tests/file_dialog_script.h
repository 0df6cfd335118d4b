#pragma once
// The real file dialog answered as a user answers it: the folder chosen, a file type picked
// in its list, a name typed into the name field and the accept button clicked or Enter pressed
// in the field. The questions the dialog raises go to the message box hook; a dialog still
// open after them (a question answered No) is cancelled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

// How the user accepts the name: the mouse on the accept button, or Enter in the name field.
enum class AcceptBy { Button, EnterKey };

struct TypedFileDialog {
    bool Shown = false;
    bool StayedOpen = false;  // after the accept button: a question kept it open
    QString OpenedIn;         // the folder the dialog showed when it came up
};

// With the arrow keys, as a user picks it in the list of file types.
inline void pickFileType(QFileDialog* dialog, const QString& filter)
{
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    const int wanted = types ? types->findText(filter) : -1;
    ASSERT_GE(wanted, 0) << "no file type " << filter.toStdString();
    types->setFocus();
    for (int step = 0; step < types->count() && types->currentIndex() != wanted; ++step)
        QTest::keyClick(types, types->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(dialog->selectedNameFilter(), filter);
}

// Key by key, as a keyboard types it; QTest's own typing knows only ASCII.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
}

// Answers the next file dialog that opens; the result fills in as it runs. An empty folder
// keeps the one the dialog opened in; an empty filter keeps the file type it offers; an empty
// name keeps the one the field holds (the name proposed).
inline std::shared_ptr<TypedFileDialog> typeIntoNextFileDialog(const QString& folder, const QString& typed,
                                                               const QString& filter = QString(),
                                                               AcceptBy acceptBy = AcceptBy::Button)
{
    auto result = std::make_shared<TypedFileDialog>();
    struct Look {
        static void again(QString folder, QString typed, QString filter, AcceptBy acceptBy,
                          std::shared_ptr<TypedFileDialog> result)
        {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                result->Shown = true;
                // The user works in the window in front, where the keys go.
                dialog->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                result->OpenedIn = dialog->directory().absolutePath();
                if (!folder.isEmpty())
                    dialog->setDirectory(folder);
                if (!filter.isEmpty())
                    pickFileType(dialog, filter);
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                QPushButton* accept = buttons ? buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                                                    ? QDialogButtonBox::Save
                                                                    : QDialogButtonBox::Open)
                                              : nullptr;
                if (edit && accept) {
                    QTest::mouseClick(edit, Qt::LeftButton);
                    if (!typed.isEmpty()) {
                        edit->selectAll();
                        typeText(edit, typed);
                    }
                    EXPECT_TRUE(accept->isEnabled());
                    if (acceptBy == AcceptBy::EnterKey) {
                        EXPECT_TRUE(edit->hasFocus());
                        QTest::keyClick(edit, Qt::Key_Return);
                    } else {
                        QTest::mouseClick(accept, Qt::LeftButton);
                    }
                } else {
                    ADD_FAILURE() << "no name field or accept button in the file dialog";
                }
                result->StayedOpen = dialog->isVisible();
                if (dialog->isVisible())
                    dialog->reject();
                return;
            }
            QTimer::singleShot(10, [=] { again(folder, typed, filter, acceptBy, result); });
        }
    };
    QTimer::singleShot(0, [=] { Look::again(folder, typed, filter, acceptBy, result); });
    return result;
}
