// The write-value dialog's new value under what a user does with the mouse and the keys while
// it is typed: a click on the current value, on the dialog beside the field, on Write, on
// another window; Escape and Tab. A good value is written, by Write at once or by Write after
// the move; a wrong one is refused with the dialog's message, which leaves the dialog open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/service/setvalform.h"
#include "common/ex_controls.h"
#include "tests/action_presses.h"
#include "tests/dialog_test_helpers.h"
#include "tests/edit_moves.h"

namespace {

using namespace service;

constexpr uint16_t kCurrent = 5;
const QString kRefusal = QStringLiteral("Введено недопустимое значение.");

class SetValMoves : public testing::TestWithParam<EditMove> {};

TEST_P(SetValMoves, TypedValueIsWrittenOrRefusedAndTheDialogGoesOn)
{
    const EditMove move = GetParam();
    const std::pair<QString, int> cases[] = {{QStringLiteral("1234"), 1234}, {QStringLiteral("12a"), -1}};
    for (const auto& [typed, value] : cases) {
        SCOPED_TRACE(typed.toStdString());
        MessageRecorder boxes;
        TformSetVal form;
        bool openAfterMove = false;
        QStringList boxesOfMove;
        whenShown([&, typed = typed] {
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            form.Edit2->selectAll();
            QTest::keyClicks(form.Edit2, typed);
            switch (move) {
            case EditMove::OtherRow: QTest::mouseClick(form.Edit1, Qt::LeftButton); break;
            case EditMove::OtherColumn:
                QTest::mouseClick(form.findChild<TThemedGroupBox*>(), Qt::LeftButton, {}, QPoint(3, 3));
                break;
            case EditMove::Button: QTest::mouseClick(form.Button1, Qt::LeftButton); break;
            case EditMove::OtherWindow: VisitOtherWindow(&form); break;
            case EditMove::Escape: QTest::keyClick(form.Edit2, Qt::Key_Escape); break;
            case EditMove::Tab: QTest::keyClick(form.Edit2, Qt::Key_Tab); break;
            }
            DeliverQueuedEvents();
            openAfterMove = form.isVisible();
            boxesOfMove = boxes.texts();
            // The way on: Write, which a wrong value does not pass; then Cancel.
            if (openAfterMove && form.Button1->isEnabled())
                QTest::mouseClick(form.Button1, Qt::LeftButton);
            if (form.isVisible() && form.Button2->isEnabled())
                QTest::mouseClick(form.Button2, Qt::LeftButton);
        });
        const uint16_t written = form.Execute(kCurrent, QStringLiteral("Блок 1, AOUT1"), 0, 2);
        if (move == EditMove::Escape) {
            EXPECT_FALSE(openAfterMove);
            EXPECT_EQ(written, kCurrent);
            EXPECT_TRUE(boxes.texts().isEmpty());
        } else if (value >= 0) {
            EXPECT_EQ(written, value);
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
            EXPECT_EQ(openAfterMove, move != EditMove::Button);
        } else {
            // Refused by Write alone, once for the move's click and once for the way on.
            EXPECT_EQ(written, kCurrent);
            EXPECT_TRUE(openAfterMove);
            EXPECT_EQ(boxesOfMove, move == EditMove::Button ? QStringList{kRefusal} : QStringList());
            EXPECT_EQ(boxes.texts(), QStringList(move == EditMove::Button ? 2 : 1, kRefusal));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMove, SetValMoves, EveryEditMove(),
                         [](const auto& info) { return EditMoveName(info.param); });

// However Write is pressed, its accelerator among the ways, a value the field refuses stops it
// with the dialog's message and the dialog stays with the text as typed; a good one is written.
class SetValPresses : public testing::TestWithParam<Press> {};

TEST_P(SetValPresses, RefusedValueStopsWriteAndAGoodOneIsWritten)
{
    for (const QString& typed : {QStringLiteral("1234"), QStringLiteral("12a")}) {
        SCOPED_TRACE(typed.toStdString());
        const bool valid = typed == QStringLiteral("1234");
        TformSetVal form;
        AnsweredBoxes boxes;
        PressOutcome after;
        whenShown([&] {
            after = TypeAndPress(&form, form.Edit2, form.Button1, typed, GetParam());
            if (form.isVisible())
                form.reject();
        });
        const uint16_t written = form.Execute(kCurrent, QStringLiteral("Блок 1, AOUT1"), 0, 2);
        if (valid) {
            EXPECT_EQ(written, 1234);
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        } else {
            ExpectRefused(after, boxes.texts, typed, kRefusal);
            EXPECT_EQ(written, kCurrent);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPress, SetValPresses, EveryPress(),
                         [](const auto& info) { return PressName(info.param); });

} // namespace
