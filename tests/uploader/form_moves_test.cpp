// The upload form's address fields under what a user does with the mouse and the keys while an
// address is being typed: a click on another field, on the address's up-down (or, over TCP, on
// the form beside the field), on Start, on another window; Escape and Tab. A good address stands
// (Start writes to it), a wrong one is refused with the form's message and the field keeps the
// focus; the form is left with Start and Close to go on with. And the ways Start is pressed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <memory>

#include "tests/action_presses.h"
#include "tests/dialog_test_helpers.h"
#include "tests/edit_moves.h"
#include "tests/uploader/form_host.h"
#include "uploader/uploaderform.h"

namespace uploader::test {
namespace {

// A link whose open fails: the run Start begins ends at once, having shown what it was given.
class RefusingLink final : public BlockTransport {
public:
    LinkKind kind() const override { return LinkKind::Tcp; }
    int32_t open(const TUploadParams& params, const std::atomic<bool>&) override
    {
        opened = params;
        ++opens;
        return 998;
    }
    int32_t exchange(const std::vector<uint8_t>&, BlockReply&) override { return 998; }
    int32_t wait(int, bool) override { return 0; }
    void close() override {}

    TUploadParams opened{};
    std::atomic<int> opens = 0;
};

struct Field {
    int transport;
    const char* edit;
    QString typed;
    QString refusal;  // empty: the address is good
};

const Field kFields[] = {
    {TransportRtu, "edRTU_Addr", QStringLiteral("18"), {}},
    {TransportRtu, "edRTU_Addr", QStringLiteral("255"), QStringLiteral("Введен недопустимый адрес устройства (255).")},
    {TransportTcp, "edTCP_Addr", QStringLiteral("10.0.0.7"), {}},
    {TransportTcp, "edTCP_Addr", QStringLiteral("10.0.0"), QStringLiteral("Неправильно задан IP-адрес устройства (10.0.0)")},
};

// The form, over a link that refuses, for each field of the table in turn.
template <typename Param> class UploadFormTable : public testing::TestWithParam<Param> {
protected:
    void SetUp() override { dump_.set(std::vector<uint8_t>(32, 0x11)); }
    // The form as the host prepares it, shown and active, the field's edit focused.
    std::unique_ptr<TfLoader> shownForm(const Field& f)
    {
        auto form = std::make_unique<TfLoader>(UploadBackend{&engine_, &link_, 0});
        form->UploadDump = &dump_.dump;
        form->PrepareEmbedded(f.transport, KindConfiguration, 1, 1, 9, QStringLiteral("10.0.0.1"), 0xFF, 0, 0);
        form->move(0, 0);
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        auto* edit = form->findChild<QLineEdit*>(f.edit);
        EXPECT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
        return form;
    }

    BlockProgrammer engine_{0};
    RefusingLink link_;
    OneBankDump dump_;
};

using UploadFormMoves = UploadFormTable<EditMove>;

TEST_P(UploadFormMoves, TypedAddressStandsOrIsRefusedAndTheFormGoesOn)
{
    const EditMove move = GetParam();
    for (const Field& f : kFields) {
        SCOPED_TRACE(f.typed.toStdString());
        MessageRecorder boxes;
        const std::unique_ptr<TfLoader> shown = shownForm(f);
        TfLoader& form = *shown;
        auto* edit = form.findChild<QLineEdit*>(f.edit);
        auto* start = form.findChild<QPushButton*>("btStart");
        edit->selectAll();
        QTest::keyClicks(edit, f.typed);
        const bool rtu = f.transport == TransportRtu;
        const int opensBefore = link_.opens;
        switch (move) {
        case EditMove::OtherRow:
            // Over TCP the address is the form's only field: the click lands on its frame.
            QTest::mouseClick(rtu ? form.findChild<QWidget*>("cbRTU_Baud") : form.findChild<QWidget*>("gbTCP"),
                              Qt::LeftButton, {}, QPoint(5, 5));
            break;
        case EditMove::OtherColumn:
            if (rtu) {  // the up-down's upper arrow
                auto* upDown = form.findChild<QSpinBox*>("UpDown1");
                QTest::mouseClick(upDown, Qt::LeftButton, {}, QPoint(upDown->width() / 2, 3));
            } else {
                QTest::mouseClick(form.findChild<QProgressBar*>("ProgressBar"), Qt::LeftButton);
            }
            break;
        case EditMove::Button: QTest::mouseClick(start, Qt::LeftButton); break;
        case EditMove::OtherWindow: VisitOtherWindow(&form); break;
        case EditMove::Escape: QTest::keyClick(edit, Qt::Key_Escape); break;
        case EditMove::Tab: QTest::keyClick(edit, Qt::Key_Tab); break;
        }
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !form.UploadRunning(); }));
        DeliverQueuedEvents();

        if (move == EditMove::Escape) {
            EXPECT_FALSE(form.isVisible());
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
            continue;
        }
        const bool started = link_.opens != opensBefore;
        if (!f.refusal.isEmpty()) {
            // Refused wherever the focus went, and the field takes it back; a move that leaves
            // the focus in the field (another window, a control taking none) or takes it to
            // Start (Tab) is refused by Start when it is pressed.
            const bool left = move == EditMove::Button || (rtu && move == EditMove::OtherRow);
            EXPECT_FALSE(started);
            EXPECT_EQ(boxes.texts(), left ? QStringList{f.refusal} : QStringList());
            // The list's popup, closed after the box, gives the focus back to the list.
            if (left && move != EditMove::OtherRow) {
                EXPECT_TRUE(edit->hasFocus());
            }
        } else if (move == EditMove::Button) {
            // Start wrote to the address typed; its link refused, as the one message says.
            ASSERT_TRUE(started);
            if (rtu)
                EXPECT_EQ(link_.opened.Address, 18);
            else
                EXPECT_STREQ(link_.opened.DeviceIp, "10.0.0.7");
            EXPECT_EQ(boxes.texts().size(), 1);
        } else {
            EXPECT_FALSE(started);
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
            // The up-down steps the address typed.
            EXPECT_EQ(edit->text(), move == EditMove::OtherColumn && rtu ? QStringLiteral("19") : f.typed);
        }
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(start->isEnabled());
        EXPECT_TRUE(form.findChild<QPushButton*>("btClose")->isEnabled());
        EXPECT_TRUE(edit->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMove, UploadFormMoves, EveryEditMove(),
                         [](const auto& info) { return EditMoveName(info.param); });

// However Start is pressed, an address its field refuses stops it with the field's message, the
// text as typed and the focus in the field; a good one starts one upload, to that address.
using UploadFormPresses = UploadFormTable<Press>;

TEST_P(UploadFormPresses, RefusedAddressStopsStartAndAGoodOneStartsOneUpload)
{
    for (const Field& f : kFields) {
        SCOPED_TRACE(f.typed.toStdString());
        AnsweredBoxes boxes;
        const std::unique_ptr<TfLoader> form = shownForm(f);
        const int opensBefore = link_.opens;
        const PressOutcome after = TypeAndPress(form.get(), form->findChild<QLineEdit*>(f.edit),
                                                form->findChild<QPushButton*>("btStart"), f.typed, GetParam());
        ASSERT_TRUE(waitFor([&] { return !form->UploadRunning(); }));
        DeliverQueuedEvents();
        if (!f.refusal.isEmpty()) {
            ExpectRefused(after, boxes.texts, f.typed, f.refusal);
            EXPECT_EQ(link_.opens, opensBefore);
            continue;
        }
        // One upload, to the address typed; its link refused, as the one message says.
        ASSERT_EQ(link_.opens, opensBefore + 1);
        if (f.transport == TransportRtu)
            EXPECT_EQ(link_.opened.Address, 18);
        else
            EXPECT_STREQ(link_.opened.DeviceIp, "10.0.0.7");
        EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join('|').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPress, UploadFormPresses, EveryPressButTheAccelerator(),
                         [](const auto& info) { return PressName(info.param); });

} // namespace
} // namespace uploader::test
