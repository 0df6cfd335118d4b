#pragma once
// The real file dialog answered as a user answers it: the folder chosen, a name typed into the
// name field and the accept button pressed. The questions the dialog raises go to the message
// box hook; a dialog still open after them (a question answered No) is cancelled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

struct TypedFileDialog {
    bool Shown = false;
    bool StayedOpen = false;  // after the accept button: a question kept it open
};

// Answers the next file dialog that opens; the result fills in as it runs.
inline std::shared_ptr<TypedFileDialog> typeIntoNextFileDialog(const QString& folder, const QString& typed)
{
    auto result = std::make_shared<TypedFileDialog>();
    struct Look {
        static void again(QString folder, QString typed, std::shared_ptr<TypedFileDialog> result)
        {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                result->Shown = true;
                dialog->setDirectory(folder);
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                QPushButton* accept = buttons ? buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                                                    ? QDialogButtonBox::Save
                                                                    : QDialogButtonBox::Open)
                                              : nullptr;
                if (edit && accept) {
                    edit->selectAll();
                    QTest::keyClicks(edit, typed);
                    EXPECT_TRUE(accept->isEnabled());
                    accept->click();
                } else {
                    ADD_FAILURE() << "no name field or accept button in the file dialog";
                }
                result->StayedOpen = dialog->isVisible();
                if (dialog->isVisible())
                    dialog->reject();
                return;
            }
            QTimer::singleShot(10, [=] { again(folder, typed, result); });
        }
    };
    QTimer::singleShot(0, [=] { Look::again(folder, typed, result); });
    return result;
}
