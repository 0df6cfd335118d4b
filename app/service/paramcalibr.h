#pragma once
// The calibration parameters dialog: the permitted relative error and the maximum scan time
// that every calibration dialog shares. Made by the calling dialog for one run.
#include <QDialog>
#include <cstdint>

class QLineEdit;
class QPushButton;

namespace service {

class TParamClbr : public QDialog {
    Q_OBJECT
public:
    explicit TParamClbr(QWidget* owner = nullptr);

    // Shows both values and writes them back only when the user leaves with OK.
    void Execute(int32_t& maxScanTime, double& maxDelta);

    void Button1Click();

    QLineEdit* DeltaEdit;
    QLineEdit* ScanTimeEdit;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    int32_t maxScanTime_ = 0;
    double maxDelta_ = 0;
};

} // namespace service
