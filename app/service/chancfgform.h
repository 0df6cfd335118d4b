#pragma once
// The channel parameter dialogs of KHT-7 and KWT-7 blocks: one run shared by both (caption,
// the previous change date, the two description texts, the slots written on OK) and a thin
// variant per kind that maps its radio groups to the configuration word.
#include <QDateTime>
#include <QDialog>
#include <functional>

#include "app/service/chancfg_rules.h"
#include "app/service/chanservice.h"
#include "app/service/line_watch.h"

class QGridLayout;
class QPushButton;

namespace service {

class TRadioGroup;

class TChanCfgForm : public QDialog {
    Q_OBJECT
public:
    // Where "now" comes from for the date written on OK and the second text.
    using Clock = std::function<QDateTime()>;
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // Refused with the choice's message, or on a lost line (OK is disabled from then on).
    void OKButtonClick();

    QPushButton* OKButton;
    QPushButton* CancelButton;
    TLineWatch* LineWatch;

protected:
    TChanCfgForm(const QString& name, const QString& caption, QWidget* owner, const TChanExchange& exchange);

    // Shows the slots of the channel record; on OK writes the filter code and word and now
    // into them and gives the second text. firstText gets the parameters read in every case.
    bool Run(const QString& caption, uint32_t& paramSlot, uint32_t& dateSlot, QString& firstText,
             QString& secondText);
    // A radio group at (row, column) of the groups' grid.
    TRadioGroup* AddGroup(const QString& name, const QString& title, const QStringList& items, int columns, int row,
                          int column, int rowSpan = 1);

    virtual void ShowParams(TChanParamSlot params) = 0;
    virtual QString CheckChoice() const = 0;
    virtual TChanParamSlot ChosenParams() const = 0;
    virtual QString Describe() const = 0;

private:
    QString designCaption_;
    QGridLayout* groups_;
    Clock clock_ = &QDateTime::currentDateTime;
};

// A kind's variant: its rules map the slot to the groups' state and back.
template <typename TRules, typename TState>
class TChanCfgFormOf : public TChanCfgForm {
protected:
    using TChanCfgForm::TChanCfgForm;

    virtual TState State() const = 0;
    virtual void ShowState(const TState& state) = 0;

    void ShowParams(TChanParamSlot params) override { ShowState(TRules::FromParams(params)); }
    QString CheckChoice() const override { return TRules::Check(State()); }
    TChanParamSlot ChosenParams() const override { return TRules::Params(State()); }
    QString Describe() const override { return TRules::Describe(State()); }
};

class TFormKHT7Cfg : public TChanCfgFormOf<TKHT7CfgRules, TKHT7CfgState> {
    Q_OBJECT
public:
    explicit TFormKHT7Cfg(QWidget* owner = nullptr, const TChanExchange& exchange = {});
    bool Execute(QString& firstText, QString& secondText, _TKHT7prm& prm);

    TRadioGroup* FilterGroup;
    TRadioGroup* TypeGroup;
    TRadioGroup* ConnectTypeGroup;
    TRadioGroup* OutputValGroup;
    TRadioGroup* ResistanceGroup;
    TRadioGroup* CurrentGroup;

protected:
    TKHT7CfgState State() const override;
    void ShowState(const TKHT7CfgState& state) override;

private:
    // A choice that other groups follow.
    void Follow(void (*choose)(TKHT7CfgState&, int), int item);
};

class TFormKWT7Cfg : public TChanCfgFormOf<TKWT7CfgRules, TKWT7CfgState> {
    Q_OBJECT
public:
    explicit TFormKWT7Cfg(QWidget* owner = nullptr, const TChanExchange& exchange = {});
    bool Execute(QString& firstText, QString& secondText, _TKWT7prm& prm);

    TRadioGroup* FilterGroup;
    TRadioGroup* TypeGroup;
    TRadioGroup* OutputValGroup;
    TRadioGroup* ControlSensorGroup;

protected:
    TKWT7CfgState State() const override;
    void ShowState(const TKWT7CfgState& state) override;
};

} // namespace service
