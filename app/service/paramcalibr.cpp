#include "app/service/paramcalibr.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/service/paramcalibr_rules.h"
#include "common/dialogform.h"

namespace service {

using Rules = TParamClbrRules;
using Texts = TParamClbrTexts;

TParamClbr::TParamClbr(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("ParamClbr"));
    setWindowTitle(Texts::Caption);
    DeltaEdit = new QLineEdit(this);
    DeltaEdit->setObjectName(QStringLiteral("DeltaEdit"));
    ScanTimeEdit = new QLineEdit(this);
    ScanTimeEdit->setObjectName(QStringLiteral("ScanTimeEdit"));
    auto* fields = new QGridLayout;
    AddLabelledRow(fields, 0, Texts::DeltaLabel, DeltaEdit);
    AddLabelledRow(fields, 1, Texts::ScanTimeLabel, ScanTimeEdit);
    QHBoxLayout* buttons = OkCancelRow(this, &Button1, QStringLiteral("Button1"), &Button2, QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &TParamClbr::Button1Click);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TParamClbr::Execute(int32_t& maxScanTime, double& maxDelta)
{
    ScanTimeEdit->setText(Rules::ScanTimeText(maxScanTime));
    DeltaEdit->setText(Rules::DeltaText(maxDelta));
    CenterOnScreen(this);
    if (exec() != QDialog::Accepted)
        return;
    maxScanTime = maxScanTime_;
    maxDelta = maxDelta_;
}

void TParamClbr::Button1Click()
{
    const Rules::Verdict verdict = Rules::Check(ScanTimeEdit->text(), DeltaEdit->text());
    if (verdict.field != Rules::Field::None) {
        platform::messageBox(this, QCoreApplication::applicationName(), verdict.message, verdict.icon);
        (verdict.field == Rules::Field::ScanTime ? ScanTimeEdit : DeltaEdit)->setFocus();
        return;
    }
    maxScanTime_ = verdict.maxScanTime;
    maxDelta_ = verdict.maxDelta;
    accept();
}

} // namespace service
