/*
 * Edits the two calibration parameters shared by the calibration dialogs. Execute fills the fields
 * from the caller's values. Button1Click has TParamClbrRules check the texts and keeps the
 * accepted numbers in maxScanTime_ and maxDelta_. Only after an accepted exec are those numbers
 * copied back into the caller's variables.
 */
#include "app/service/paramcalibr.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/service/paramcalibr_rules.h"
#include "common/dialogform.h"

namespace service {

using ParamRules = TParamClbrRules;
using ParamTexts = TParamClbrTexts;

TParamClbr::TParamClbr(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("ParamClbr"));
    setWindowTitle(ParamTexts::Caption);
    DeltaEdit = new QLineEdit(this);
    DeltaEdit->setObjectName(QStringLiteral("DeltaEdit"));
    ScanTimeEdit = new QLineEdit(this);
    ScanTimeEdit->setObjectName(QStringLiteral("ScanTimeEdit"));
    auto* fields = new QGridLayout;
    AddLabelledRow(fields, 0, ParamTexts::DeltaLabel, DeltaEdit);
    AddLabelledRow(fields, 1, ParamTexts::ScanTimeLabel, ScanTimeEdit);
    QHBoxLayout* buttons = OkCancelRow(this, &Button1, QStringLiteral("Button1"), &Button2, QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &TParamClbr::Button1Click);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TParamClbr::Execute(int32_t& maxScanTime, double& maxDelta)
{
    ScanTimeEdit->setText(ParamRules::ScanTimeText(maxScanTime));
    DeltaEdit->setText(ParamRules::DeltaText(maxDelta));
    CenterOnScreen(this);
    // Cancel or Esc returns here and leaves both of the caller's values as they were.
    if (exec() != QDialog::Accepted)
        return;
    maxScanTime = maxScanTime_;
    maxDelta = maxDelta_;
}

void TParamClbr::Button1Click()
{
    const ParamRules::Verdict verdict = ParamRules::Check(ScanTimeEdit->text(), DeltaEdit->text());
    if (verdict.field != ParamRules::Field::None) {
        platform::messageBox(this, QCoreApplication::applicationName(), verdict.message, verdict.icon);
        (verdict.field == ParamRules::Field::ScanTime ? ScanTimeEdit : DeltaEdit)->setFocus();
        return;
    }
    maxScanTime_ = verdict.maxScanTime;
    maxDelta_ = verdict.maxDelta;
    accept();
}

} // namespace service
