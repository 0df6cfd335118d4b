/*
 * Builds the generic calibration dialog: three range groups on top, a tab widget with a
 * calibration-table page and a calculation page, and the parameter, OK and Cancel row. The buttons
 * are driven by the point actions made in the constructor. Each page has its own grid, its own
 * scan start and stop buttons and a totals box of deltas and DAC/ADC coefficients. BuildPage
 * stores these in the member pointers of whichever page it builds. Run is the entry that shows the
 * form; it needs the init_cgf and StartClbr hooks set first and stops the scan timer before and
 * after the modal run.
 */
#include "app/service/calibrate_form.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/service/analog_clbr_texts.h"
#include "app/service/clbr_texts.h"
#include "app/service/kan3clbr_rules.h"
#include "app/service/kan3clbr_texts.h"
#include "common/dialogform.h"

namespace service {

namespace {

namespace A = AnalogClbrTexts;
namespace N = KAN3Texts;

// Three delta edits and a group of two coefficient pairs, as both pages show them.
struct TTotals {
    // Filled by TotalsBox and then copied into the form's Scan or Calc members, so one builder
    // serves both pages.
    QLineEdit *Dac, *Adc, *Chan, *DacB, *DacC, *AdcB, *AdcC;
};

QWidget* TotalsBox(QWidget* parent, const char* prefix, const QString& dacTitle, const QString& adcTitle,
                   TTotals& edits)
{
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    auto* delta = new QGroupBox(N::DeltaLabel, box);
    auto* deltaLayout = new QGridLayout(delta);
    const QString p = QString::fromLatin1(prefix);
    // Each object name is the prefix plus a fixed suffix; for example, prefix "Scan" gives
    // "ScanDACDeltaEdit", which matches the member the edit is later stored in.
    const QByteArray dac = (p + QStringLiteral("DACDeltaEdit")).toLatin1();
    const QByteArray adc = (p + QStringLiteral("ADCDeltaEdit")).toLatin1();
    const QByteArray chan = (p + QStringLiteral("ChDeltaEdit")).toLatin1();
    edits.Dac = AddLabeledEdit(deltaLayout, 0, N::DacLabel, dac.constData(), true);
    edits.Adc = AddLabeledEdit(deltaLayout, 1, N::AdcLabel, adc.constData(), true);
    edits.Chan = AddLabeledEdit(deltaLayout, 2, N::ChanLabel, chan.constData(), true);
    layout->addWidget(delta);
    // The array order is DAC B, DAC C, ADC B, ADC C, which matches the two EditPairGroup calls
    // that follow.
    const QByteArray names[4] = {(p + QStringLiteral("DACBEdit")).toLatin1(), (p + QStringLiteral("DACCEdit")).toLatin1(),
                                 (p + QStringLiteral("ADCBEdit")).toLatin1(), (p + QStringLiteral("ADCCEdit")).toLatin1()};
    layout->addWidget(EditPairGroup(box, dacTitle, A::BLabel, names[0].constData(), edits.DacB, A::CLabel,
                                    names[1].constData(), edits.DacC, true));
    layout->addWidget(EditPairGroup(box, adcTitle, A::BLabel, names[2].constData(), edits.AdcB, A::CLabel,
                                    names[3].constData(), edits.AdcC, true));
    return box;
}

// "Стоп" takes no focus from a click: the measured value a scan waits for is dropped with the
// stop, not stored on the way out of its editor (where an empty one would be refused with a box
// and the stop never made).
QPushButton* StopButton(QAction* scanStop, QWidget* parent)
{
    QPushButton* stop = ActionButton(scanStop, parent);
    stop->setFocusPolicy(Qt::TabFocus);
    return stop;
}

} // namespace

TFCalibrate::TFCalibrate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCalibrate"));
    setWindowTitle(N::Caption);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // The actions are made before the pages because BuildPage wires its buttons to
    // Actions.Calculate, ScanStart and ScanStop.
    Actions = MakePointActions(this, true);

    auto* ranges = new QHBoxLayout;
    ranges->addWidget(EditPairGroup(this, N::AdcGroup, A::MinLabel, "Edit1", Edit1, A::MaxLabel, "Edit2", Edit2, false));
    ranges->addWidget(EditPairGroup(this, A::PhGroup, A::MinLabel, "Edit3", Edit3, A::MaxLabel, "Edit4", Edit4, false));
    ranges->addWidget(EditPairGroup(this, N::CurrentGroup, ClbrTexts::Direct, "Edit5", Edit5, ClbrTexts::Converted,
                                    "Edit6", Edit6, true));
    // The direct and converted current-value edits start at zero rather than empty.
    Edit5->setText(QStringLiteral("0"));
    Edit6->setText(QStringLiteral("0"));

    auto* clbr = new QGroupBox(A::ClbrGroup, this);
    auto* clbrLayout = new QVBoxLayout(clbr);
    PageControl1 = new QTabWidget(clbr);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(BuildPage(false), A::Page1);
    PageControl1->addTab(BuildPage(true), A::Page2);
    clbrLayout->addWidget(PageControl1);

    // The Params button comes from Actions.ParamBtn; the three returned buttons are kept as
    // members.
    const TFormButtons buttons = LayOutClbrForm(this, ranges, clbr, Actions.ParamBtn);
    ParamsButton = buttons.Params;
    OKButton = buttons.Ok;
    CancelButton = buttons.Cancel;

    ScanTimer = new QTimer(this);
    ScanTimer->setObjectName(QStringLiteral("ScanTimer"));
    // The timer is only set up here, not started; Run stops it on both sides of the modal run.
    ScanTimer->setInterval(kKAN3ScanInterval);
}

QWidget* TFCalibrate::BuildPage(bool calc)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // This is a reference to the member pointer, so the new grid lands in CalcGr for the
    // calculation page and in ValGr for the table page.
    TGridView*& grid = calc ? CalcGr : ValGr;
    grid = new TGridView(page);
    grid->setObjectName(calc ? QStringLiteral("CalcGr") : QStringLiteral("ValGr"));
    grid->setAccessibleName(calc ? A::Page2 : A::Page1);
    const QStringList& c = N::Columns;
    // The grid has seven columns: an untitled first one, then columns 2 and 3 under the same band
    // entry and columns 4 to 6 under another.
    BuildPointGrid(grid,
                  {{{}, c[0], 30},
                   {N::Bands[1], c[1], 83},
                   {N::Bands[2], c[2], 83},
                   {N::Bands[2], c[3], 83},
                   {N::Bands[3], c[4], 83},
                   {N::Bands[3], c[5], 83},
                   {N::Bands[3], c[6], 83}});
    grid->setMinimumSize(560, 160);
    layout->addWidget(grid);
    auto* controls = new QHBoxLayout;
    // Only the calculation page gets the calculate button, and only the table page gets the scan
    // view combo. Both pages get start and stop buttons on the same actions, under different
    // object names.
    if (calc) {
        auto* calcButton = ActionButton(Actions.Calculate, page);
        calcButton->setObjectName(QStringLiteral("CalcButton"));
        controls->addWidget(calcButton);
        QPushButton* start = ActionButton(Actions.ScanStart, page);
        start->setObjectName(QStringLiteral("ContrScanStartButton"));
        QPushButton* stop = StopButton(Actions.ScanStop, page);
        stop->setObjectName(QStringLiteral("ContrScanStopButton"));
        controls->addWidget(start);
        controls->addWidget(stop);
    } else {
        auto* view = new QGridLayout;
        ScanCombo = AddLabeledCombo(view, 0, A::ScanViewLabel, "ScanCombo", A::ScanViewItems);
        controls->addLayout(view);
        QPushButton* start = ActionButton(Actions.ScanStart, page);
        start->setObjectName(QStringLiteral("ScanStartButton"));
        QPushButton* stop = StopButton(Actions.ScanStop, page);
        stop->setObjectName(QStringLiteral("ScanStopButton"));
        controls->addWidget(start);
        controls->addWidget(stop);
    }
    controls->addStretch();
    layout->addLayout(controls);
    // Zero-initialised and then filled by TotalsBox; the name prefix and the coefficient titles
    // follow the page kind.
    TTotals t{};
    layout->addWidget(TotalsBox(page, calc ? "Calc" : "Scan", calc ? N::CalcDacCoef : N::ScanDacCoef,
                                calc ? N::CalcAdcCoef : N::ScanAdcCoef, t));
    if (calc) {
        CalcDACDeltaEdit = t.Dac, CalcADCDeltaEdit = t.Adc, CalcChDeltaEdit = t.Chan;
        CalcDACBEdit = t.DacB, CalcDACCEdit = t.DacC, CalcADCBEdit = t.AdcB, CalcADCCEdit = t.AdcC;
    } else {
        ScanDACDeltaEdit = t.Dac, ScanADCDeltaEdit = t.Adc, ScanChDeltaEdit = t.Chan;
        ScanDACBEdit = t.DacB, ScanDACCEdit = t.DacC, ScanADCBEdit = t.AdcB, ScanADCCEdit = t.AdcC;
    }
    return page;
}

int TFCalibrate::Run()
{
    // Stopped first so that no tick from an earlier run reaches the form while the settings load.
    ScanTimer->stop();
    // Without both hooks the form is never shown: a message appears and the call returns Rejected.
    if (!init_cgf || !StartClbr) {
        ShowClbrMessage(this, N::NoHooks, true);
        return QDialog::Rejected;
    }
    // An empty file name loads the settings rather than a named file.
    init_cgf(QString());
    StartClbr();
    CenterOnScreen(this);
    const int result = exec();
    // Stopped again after exec whatever the result. SaveCfg, if set, runs for OK and Cancel alike.
    ScanTimer->stop();
    if (SaveCfg)
        SaveCfg(QString());
    return result;
}

TGridView* TFCalibrate::VisibleGrid() const
{
    // Tab index 1 is the calculation page because it is added second.
    return PageControl1->currentIndex() == 1 ? CalcGr : ValGr;
}

} // namespace service
