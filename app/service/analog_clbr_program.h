#pragma once
// The KAM-3 and KAN-3 dialogs as the program's drivers run them: made for one calibration over
// the program's settings, parameter dialogs, exchange record and calibration library; the window
// shows whether the line under the dialog is lost (showLine).
#include <QWidget>
#include <functional>

#include "app/service/analog_clbr_drivers.h"

namespace service {

TKAM3ClbrDialog ProgramKAM3ClbrDialog(QWidget* owner, std::function<void(bool lost)> showLine);
TKAN3ClbrDialog ProgramKAN3ClbrDialog(QWidget* owner, std::function<void(bool lost)> showLine);

} // namespace service
