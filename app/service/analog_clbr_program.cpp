/*
 * Makes the dialog functions the drivers call. Each one builds its form with the program's
 * environment, a link exchange opened with SleepMs and the caller's showLine, and CallCalibrate as
 * the fit, then runs it. Any std::exception raised while making or running the form becomes an
 * error box and an empty result.
 */
#include "app/service/analog_clbr_program.h"

#include <QApplication>
#include <exception>

#include "app/service/calibrate_call.h"
#include "app/service/kam3clbr_form.h"
#include "app/service/kan3_out_in.h"
#include "platform/message_box.h"

namespace service {

namespace {

// A dialog that cannot be made is shown as the error it raised; the driver then only restores
// the block.
template <typename F>
std::optional<bool> RunMade(QWidget* owner, F run)
{
    try {
        // Exceptions from construction as well as from Execute land in the catch; other kinds pass
        // through.
        return run();
    } catch (const std::exception& error) {
        platform::messageBox(owner, QApplication::applicationName(), QString::fromUtf8(error.what()),
                             platform::MsgIcon::Error);
        return std::nullopt;
    }
}

} // namespace

TKAM3ClbrDialog ProgramKAM3ClbrDialog(QWidget* owner, std::function<void(bool lost)> showLine)
{
    return [owner, showLine](const QString& caption, int reg, TClbrLogRecord* record, int slot) {
        // Capturing by reference is enough here, since run is called before RunMade returns.
        return RunMade(owner, [&] {
            TKAM3_Clbr dialog(owner, ProgramClbrDialogEnv(TKAM3Params{}), TChanExchange::Open(&SleepMs, showLine),
                              &CallCalibrate);
            return dialog.Execute(caption, reg, record, slot);
        });
    };
}

TKAN3ClbrDialog ProgramKAN3ClbrDialog(QWidget* owner, std::function<void(bool lost)> showLine)
{
    return [owner, showLine](const _TKAN3prm& prm) {
        return RunMade(owner, [&] {
            TCalibrateKAN3 dialog(owner, ProgramClbrDialogEnv(TKAN3Params{}), TChanExchange::Open(&SleepMs, showLine),
                                  &CallCalibrate);
            return dialog.Execute(prm);
        });
    };
}

} // namespace service
