/*
 * Runs the KHT-7 and KWT-7 channel parameter dialogs. TChanCfgForm holds the shared run: it shows
 * the parameter slot through ShowParams, notes the previous date, lets OK through only when
 * CheckChoice returns no refusal, and on acceptance writes back the slots and the before and after
 * description texts. Each kind lays out its radio groups in a grid and converts between the groups
 * and its rules' state. KHT-7 also works out the group enabling again after every connect, output
 * or resistance click.
 */
#include "app/service/chancfgform.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/service/clbrlog_format.h"
#include "app/service/radiogroup.h"
#include "common/dialogform.h"
#include "platform/message_box.h"

namespace service {

using CfgTexts = TChanCfgTexts;

// ---- the run both kinds share ----

TChanCfgForm::TChanCfgForm(const QString& name, const QString& caption, QWidget* owner, const TChanExchange& exchange)
    : QDialog(owner), LineWatch(new TLineWatch(this, exchange)), designCaption_(caption), groups_(new QGridLayout)
{
    setObjectName(name);
    setWindowTitle(caption);
    QHBoxLayout* buttons =
        OkCancelRow(this, &OKButton, QStringLiteral("OKButton"), &CancelButton, QStringLiteral("CancelButton"));
    connect(OKButton, &QPushButton::clicked, this, &TChanCfgForm::OKButtonClick);
    // OK is disabled while the line watch reports the line lost, and enabled again when it
    // returns.
    connect(LineWatch, &TLineWatch::LineChanged, OKButton, [this] { OKButton->setEnabled(!LineWatch->Lost()); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups_);
    layout->addLayout(buttons);
    // A fixed size: the dialog takes the size of its groups and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TRadioGroup* TChanCfgForm::AddGroup(const QString& name, const QString& title, const QStringList& items, int columns,
                                    int row, int column, int rowSpan)
{
    auto* group = new TRadioGroup(name, title, items, columns, this);
    groups_->addWidget(group, row, column, rowSpan, 1);
    return group;
}

bool TChanCfgForm::Run(const QString& caption, uint32_t& paramSlot, uint32_t& dateSlot, QString& firstText,
                       QString& secondText)
{
    // The caption given at construction is kept, so each run appends its own caption to it rather
    // than to the previous run's title.
    setWindowTitle(designCaption_ + QStringLiteral(": ") + caption);
    ShowParams(TChanParamSlot::FromSlot(paramSlot));
    // The previous date is shown in a box only when the slot holds a valid date.
    if (TChanCfgDates::HasPreviousDate(dateSlot))
        platform::messageBox(this, QCoreApplication::applicationName(), TChanCfgDates::PreviousNote(dateSlot),
                             platform::MsgIcon::Information);
    // The first text describes the loaded choices before the user changes them; secondText
    // describes them after OK.
    firstText = TChanCfgDates::Prefix(dateSlot) + Describe();
    CenterOnScreen(this);
    // On Cancel the slots and secondText are left as they were, although firstText has already
    // been set.
    if (exec() != QDialog::Accepted)
        return false;
    // The clock is read once, so the stored date slot and the text's date prefix agree.
    const QDateTime now = clock_();
    paramSlot = ChosenParams().ToSlot();
    dateSlot = DateTimeToFileDate(now);
    secondText = TChanCfgDates::Prefix(now) + Describe();
    return true;
}

void TChanCfgForm::OKButtonClick()
{
    // When Look returns true, the click is dropped without checking the choices.
    if (LineWatch->Look())
        return;
    // An empty refusal accepts the dialog; otherwise it stays open behind an error box.
    const QString refusal = CheckChoice();
    if (refusal.isEmpty()) {
        accept();
        return;
    }
    platform::messageBox(this, QCoreApplication::applicationName(), refusal, platform::MsgIcon::Error);
}

// ---- KHT-7 ----

TFormKHT7Cfg::TFormKHT7Cfg(QWidget* owner, const TChanExchange& exchange)
    : TChanCfgFormOf(QStringLiteral("FormKHT7Cfg"), CfgTexts::KHT7Caption, owner, exchange)
{
    using Rules = TKHT7CfgRules;
    // The filter group spans three rows in column 0 with two item columns. Type, connection and
    // output stack in column 1, and resistance and current in column 2.
    FilterGroup = AddGroup(QStringLiteral("FilterGroup"), CfgTexts::FilterGroup, TChanFilter::Items(), 2, 0, 0, 3);
    TypeGroup = AddGroup(QStringLiteral("TypeGroup"), CfgTexts::SensorTypeGroup, Rules::TypeItems(), 1, 0, 1);
    ConnectTypeGroup = AddGroup(QStringLiteral("ConnectTypeGroup"), CfgTexts::ConnectGroup, Rules::ConnectItems(), 1, 1, 1);
    OutputValGroup = AddGroup(QStringLiteral("OutputValGroup"), CfgTexts::OutputGroup, Rules::OutputItems(), 1, 2, 1);
    ResistanceGroup = AddGroup(QStringLiteral("ResistanceGroup"), CfgTexts::ResistanceGroup, Rules::ResistanceItems(), 1, 0, 2);
    CurrentGroup = AddGroup(QStringLiteral("CurrentGroup"), CfgTexts::CurrentGroup, Rules::CurrentItems(), 1, 1, 2);
    // Only these three groups have rules that change other groups; filter, type and current clicks
    // change nothing else.
    connect(ConnectTypeGroup, &TRadioGroup::clicked, this, [this](int item) { Follow(&Rules::ChooseConnect, item); });
    connect(OutputValGroup, &TRadioGroup::clicked, this, [this](int item) { Follow(&Rules::ChooseOutput, item); });
    connect(ResistanceGroup, &TRadioGroup::clicked, this, [this](int item) { Follow(&Rules::ChooseResistance, item); });
    // The default state is filter item 13, four-wire, and resistance output with no resistance
    // chosen.
    ShowState(TKHT7CfgState());
}

bool TFormKHT7Cfg::Execute(QString& firstText, QString& secondText, _TKHT7prm& prm)
{
    // For a KHT-7 channel, slot 48 holds the parameters and slot 49 the date.
    return Run(prm.Caption, prm.Data->Slots[48], prm.Data->Slots[49], firstText, secondText);
}

TKHT7CfgState TFormKHT7Cfg::State() const
{
    TKHT7CfgState state;
    state.Filter = FilterGroup->ItemIndex();
    state.Type = TypeGroup->ItemIndex();
    state.Connect = ConnectTypeGroup->ItemIndex();
    state.Output = OutputValGroup->ItemIndex();
    state.Resistance = ResistanceGroup->ItemIndex();
    state.Current = CurrentGroup->ItemIndex();
    // The enable flags are read back from the widgets, so Follow keeps any enabling that a rule
    // does not change.
    state.ResistanceEnabled = ResistanceGroup->isEnabled();
    state.CurrentEnabled = CurrentGroup->isEnabled();
    return state;
}

void TFormKHT7Cfg::ShowState(const TKHT7CfgState& state)
{
    FilterGroup->SetItemIndex(state.Filter);
    TypeGroup->SetItemIndex(state.Type);
    ConnectTypeGroup->SetItemIndex(state.Connect);
    OutputValGroup->SetItemIndex(state.Output);
    ResistanceGroup->SetItemIndex(state.Resistance);
    CurrentGroup->SetItemIndex(state.Current);
    ResistanceGroup->setEnabled(state.ResistanceEnabled);
    CurrentGroup->setEnabled(state.CurrentEnabled);
}

// Reads the groups, applies one rule and shows the whole state again, so every group the rule
// touched is updated together.
void TFormKHT7Cfg::Follow(void (*choose)(TKHT7CfgState&, int), int item)
{
    TKHT7CfgState state = State();
    choose(state, item);
    ShowState(state);
}


// ---- KWT-7 ----

TFormKWT7Cfg::TFormKWT7Cfg(QWidget* owner, const TChanExchange& exchange)
    : TChanCfgFormOf(QStringLiteral("FormKWT7Cfg"), CfgTexts::KWT7Caption, owner, exchange)
{
    using Rules = TKWT7CfgRules;
    FilterGroup = AddGroup(QStringLiteral("FilterGroup"), CfgTexts::FilterGroup, TChanFilter::Items(), 2, 0, 0, 2);
    TypeGroup = AddGroup(QStringLiteral("TypeGroup"), CfgTexts::ThermocoupleGroup, Rules::TypeItems(), 2, 0, 1, 2);
    OutputValGroup = AddGroup(QStringLiteral("OutputValGroup"), CfgTexts::OutputGroup, Rules::OutputItems(), 1, 0, 2);
    ControlSensorGroup =
        AddGroup(QStringLiteral("ControlSensorGroup"), CfgTexts::ControlSensorGroup, Rules::ControlSensorItems(), 1, 1, 2);
    ShowState(TKWT7CfgState());
}

bool TFormKWT7Cfg::Execute(QString& firstText, QString& secondText, _TKWT7prm& prm)
{
    // For a KWT-7 channel, slot 8 holds the parameters and slot 9 the date.
    return Run(prm.Caption, prm.Data->Slots[8], prm.Data->Slots[9], firstText, secondText);
}

TKWT7CfgState TFormKWT7Cfg::State() const
{
    // The aggregate order must match TKWT7CfgState: filter, type, output, control sensor.
    return {FilterGroup->ItemIndex(), TypeGroup->ItemIndex(), OutputValGroup->ItemIndex(),
            ControlSensorGroup->ItemIndex()};
}

void TFormKWT7Cfg::ShowState(const TKWT7CfgState& state)
{
    FilterGroup->SetItemIndex(state.Filter);
    TypeGroup->SetItemIndex(state.Type);
    OutputValGroup->SetItemIndex(state.Output);
    ControlSensorGroup->SetItemIndex(state.ControlSensor);
}


} // namespace service
