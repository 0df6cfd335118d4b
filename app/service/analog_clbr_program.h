#pragma once
// The KAM-3 and KAN-3 dialogs as the program's drivers run them: made for one calibration over
// the program's settings, parameter dialogs, exchange record and calibration library; the window
// shows a line the dialog has seen lost (showLineLost).
#include <QWidget>
#include <functional>

#include "app/service/analog_clbr_drivers.h"

namespace service {

TKAM3ClbrDialog ProgramKAM3ClbrDialog(QWidget* owner, std::function<void()> showLineLost);
TKAN3ClbrDialog ProgramKAN3ClbrDialog(QWidget* owner, std::function<void()> showLineLost);

} // namespace service
