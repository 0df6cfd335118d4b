// The calibration drivers of KHT-7 and KWT-7 channels, run by the channel-service frame.
#include "app/main/tform1.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "app/link/linkglobals.h"
#include "app/link/thread_com.h"
#include "app/link/thread_tcp.h"
#include "app/service/calibrate_call.h"
#include "app/service/clbrchan_drivers.h"
#include "app/service/kht7clbr_form.h"
#include "app/service/kwt7clbr_form.h"
#include "platform/message_box.h"

// Builds a driver around a freshly opened exchange. Its active-target setter forwards to whichever
// of the TCP and serial threads exist, either or both. Status text goes to the first status panel
// with an immediate repaint, and errors go to a modal error box.
service::TChanDriver TForm1::ChanDriver()
{
    service::TChanExchange exchange = service::TChanExchange::Open();
    exchange.SetActiveTarget = [](int32_t target) {
        if (TcpThread)
            TcpThread->SetActiveTarget(target);
        if (ComThread)
            ComThread->SetActiveTarget(target);
    };
    return service::TChanDriver(
        std::move(exchange), FLink->TimeUnit(), LinkControlTimer->interval(),
        [this](const QString& text) {
            StatPanels[0]->setText(text);
            StatBar->repaint();
        },
        [this](const QString& text) {
            platform::messageBox(this, QApplication::applicationName(), text, platform::MsgIcon::Error);
        });
}

// The dialog callback opens its own exchange and turns the busy cursor back on once the dialog
// closes. The record callback writes the old record and the new parameters to the calibration log.
int TForm1::ClbrChanKHT7(service::_TKHT7prm prm)
{
    service::TChanDriver driver = ChanDriver();
    return service::ClbrChanKHT7(
        driver, std::move(prm),
        [this](const service::_TKHT7prm& channel) {
            service::TFormKHT7Clbr form(nullptr, service::ProgramClbrDialogEnv(service::TKHT7Params::Defaults()),
                                        service::TChanExchange::Open());
            const bool confirmed = form.Execute(channel);
            SetBusyCursor(true);
            return confirmed;
        },
        [this](const service::TKHT7ChanRecord& old, const service::_TKHT7prm& channel) {
            FLog->LogClbrKHT7(old, channel);
        });
}

// Works as for KHT-7, except that the KWT-7 dialog is given CallCalibrate and default-constructed
// parameters.
int TForm1::ClbrChanKWT7(service::_TKWT7prm prm)
{
    service::TChanDriver driver = ChanDriver();
    return service::ClbrChanKWT7(
        driver, std::move(prm),
        [this](const service::_TKWT7prm& channel) {
            service::TFormCalibrKWT7 form(nullptr, service::ProgramClbrDialogEnv(service::TKWT7Params{}),
                                          service::TChanExchange::Open(), &service::CallCalibrate);
            const bool confirmed = form.Execute(channel);
            SetBusyCursor(true);
            return confirmed;
        },
        [this](const service::TKWT7ChanRecord& old, const service::_TKWT7prm& channel) {
            FLog->LogClbrKWT7(old, channel);
        });
}
