#pragma once
// The KAN-3 side of the generic calibration form: the hooks and the run-time events over
// TKAN3ClbrRules, the DAC code placed into the register image and the read-back code taken
// from it every 250 ms.
#include "app/service/calibrate_form.h"
#include "app/service/chanservice.h"
#include "app/service/chanservice_exchange.h"
#include "app/service/clbr_dialog_env.h"
#include "app/service/kan3clbr_rules.h"
#include "app/service/line_watch.h"

namespace service {

class TCalibrateKAN3 : public TFCalibrate {
    Q_OBJECT
public:
    TCalibrateKAN3(QWidget* parent, TClbrDialogEnv<TKAN3Params> env, TChanExchange exchange, TFitFunction fit);

    // True when the dialog was closed with OK; the record Data addresses then holds the new
    // corrections, ranges, errors and date.
    bool Execute(const _TKAN3prm& prm);

    const TKAN3ClbrRules& Rules() const { return rules_; }

    TLineWatch* LineWatch;

private:
    void BindEvents();
    void ScanTimerTimer();
    void OKButtonClick();
    void StartScan(bool single);
    void ShowState();
    void UpdateActions();

    TKAN3ClbrRules rules_;
    TClbrDialogEnv<TKAN3Params> env_;
    TChanExchange exchange_;
    _TKAN3prm prm_;
};

} // namespace service
