#pragma once
// The generic calibration form: the controls of a calibration by points with three scan sets,
// two pages and DAC and ADC corrections, and the hooks through which the block's own code
// loads, saves and starts it. TCalibrateKAN3 is its block-specific side.
#include <QDialog>
#include <functional>

#include "app/service/analog_clbr_form_parts.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace service {

class TFCalibrate : public QDialog {
    Q_OBJECT
public:
    explicit TFCalibrate(QWidget* parent);

    // Hooks a subclass sets before the form is shown.
    std::function<void(const QString& fileName)> init_cgf;  // empty name: the settings
    std::function<void(const QString& fileName)> SaveCfg;
    std::function<void()> ShowScanDelta;
    std::function<void()> ShowCalcDelta;
    std::function<void()> ShowCalcCoef;
    std::function<void()> StartClbr;

    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
    QTabWidget* PageControl1;
    TGridView *ValGr, *CalcGr;
    QComboBox* ScanCombo;
    QLineEdit *ScanDACDeltaEdit, *ScanADCDeltaEdit, *ScanChDeltaEdit;
    QLineEdit *ScanDACBEdit, *ScanDACCEdit, *ScanADCBEdit, *ScanADCCEdit;
    QLineEdit *CalcDACDeltaEdit, *CalcADCDeltaEdit, *CalcChDeltaEdit;
    QLineEdit *CalcDACBEdit, *CalcDACCEdit, *CalcADCBEdit, *CalcADCCEdit;
    QPushButton *ParamsButton, *OKButton, *CancelButton;
    QTimer* ScanTimer;
    TPointActions Actions;

protected:
    // FormShow, the modal run and FormClose: the settings are loaded and the form started,
    // and saved again however it closes.
    int Run();
    // The grid of the visible page.
    TGridView* VisibleGrid() const;

private:
    QWidget* BuildPage(bool calc);
};

} // namespace service
