// Every window and dialog of the program as a screen reader finds it: each control it can
// reach is announced by its purpose (its label, its hint), never by nothing or by its value.
#include "tests/accessibility_check.h"
#include "tests/mainwin/window_fixture.h"
#include "tests/qt_printers.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <functional>

#include "app/link/cprop_form2.h"
#include "app/main/ksm8rtuparam.h"
#include "app/main/mbreg_form.h"
#include "app/main/uploader_form.h"
#include "app/service/chancfgform.h"
#include "app/service/clbr_dialog_env.h"
#include "app/service/kam3clbr_form.h"
#include "app/service/kan3_out_in.h"
#include "app/service/kht7clbr_form.h"
#include "app/service/kwt7clbr_form.h"
#include "app/service/paramcalibr.h"
#include "app/service/setvalform.h"
#include "leadblock/tcpipproperties.h"
#include "uploader/uploaderform.h"

namespace {

using namespace service;

// One window to check: a name for SCOPED_TRACE, and a factory that builds the window with the main
// window as its parent.
struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>(QWidget* mainWindow)> make;
};

// Wraps each concrete dialog type in unique_ptr<QWidget>, so cases of different types fit one
// std::function signature.
template <typename T, typename... Args> std::unique_ptr<QWidget> Make(Args&&... args)
{
    return std::make_unique<T>(std::forward<Args>(args)...);
}

// The fit function the calibration dialogs take to be built; it ignores its arguments and returns
// 0.
const service::TFitFunction kNoFit = [](int32_t, const TClbrPoint*, int32_t, double*, double, int32_t*) { return 0; };

// Every dialog the program opens, made as the program makes it; the exchange record and the
// calibration library are not needed until a dialog runs.
const std::vector<WindowCase>& Dialogs()
{
    // Built on the first call and reused by each later test, as a function-local static.
    static const std::vector<WindowCase> cases = {
        {"connection", [](QWidget* w) { return Make<Tprn_form>(w); }},
        {"TCP/IP parameters", [](QWidget* w) { return Make<TPropertiesTcpIp>(w); }},
        {"RTU parameters", [](QWidget* w) { return Make<TKsm8RtuParamForm>(w); }},
        {"register map", [](QWidget* w) { return Make<TModbusRegisters>(w); }},
        {"KHT-7 calibration",
         [](QWidget* w) {
             // KHT-7 gets its default parameters and the other calibrations value-initialised
             // ones; each gets an empty exchange record.
             return Make<TFormKHT7Clbr>(w, ProgramClbrDialogEnv(TKHT7Params::Defaults()), service::TChanExchange{});
         }},
        {"KWT-7 calibration",
         [](QWidget* w) {
             return Make<TFormCalibrKWT7>(w, ProgramClbrDialogEnv(TKWT7Params{}), service::TChanExchange{}, kNoFit);
         }},
        {"KAM-3 calibration",
         [](QWidget* w) {
             return Make<TKAM3_Clbr>(w, ProgramClbrDialogEnv(TKAM3Params{}), service::TChanExchange{}, kNoFit);
         }},
        {"KAN-3 calibration",
         [](QWidget* w) {
             return Make<TCalibrateKAN3>(w, ProgramClbrDialogEnv(TKAN3Params{}), service::TChanExchange{}, kNoFit);
         }},
        {"calibration parameters", [](QWidget* w) { return Make<TParamClbr>(w); }},
        {"KHT-7 channel parameters", [](QWidget* w) { return Make<TFormKHT7Cfg>(w); }},
        {"KWT-7 channel parameters", [](QWidget* w) { return Make<TFormKWT7Cfg>(w); }},
        {"write value", [](QWidget* w) { return Make<TformSetVal>(w); }},
    };
    return cases;
}

// The upload dialogs: the main window's and the uploader plug-ins' form.
const std::vector<WindowCase>& UploadDialogs()
{
    static const std::vector<WindowCase> cases = {
        {"upload", [](QWidget* w) { return Make<TUploader>(w); }},
        {"uploader form", [](QWidget* w) { return Make<uploader::TfLoader>(uploader::UploadBackend{}, w); }},
    };
    return cases;
}

class Accessibility : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Plug-ins are copied in SetUp, before any test body calls Start.
        CopyPlugins(DeliveredPlugins());
    }

    void ExpectEveryControlNamed(const std::vector<WindowCase>& cases)
    {
        // The started main window becomes the parent of every dialog made below.
        TForm1& main = Start();
        for (const WindowCase& c : cases) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<QWidget> window = c.make(&main);
            window->show();
            // Showing the window and processing events before the check lets it see the window as
            // displayed; an empty list means no fault.
            QApplication::processEvents();
            EXPECT_EQ(a11y::UnnamedControls(window.get()), QStringList());
            // Hidden before the unique_ptr destroys it at the end of the iteration, so the next
            // case is checked alone.
            window->hide();
        }
    }
};

TEST_F(Accessibility, MainWindowWithABlockHasEveryControlNamed)
{
    TForm1& f = Start();
    // A new configuration first, so blocks can be put at positions 0 and 3.
    f.Action(TMainAction::FileNewConfig)->trigger();
    PutBlock(0, "KNO-5");
    PutBlock(3, "KHT-7");
    EXPECT_EQ(a11y::UnnamedControls(&f), QStringList());
}

TEST_F(Accessibility, EveryDialogHasEveryControlNamed)
{
    ExpectEveryControlNamed(Dialogs());
}

TEST_F(Accessibility, UploadDialogsHaveEveryControlNamed)
{
    ExpectEveryControlNamed(UploadDialogs());
}

// The checker itself: a field with no label, a field named by what it shows, a field named
// other than its label says, and combo boxes without their label, are found.
TEST(AccessibilityCheck, FindsUnnamedMisnamedAndMislabelledFields)
{
    // One correct field and four faulty ones; the faults come back in the order asserted below,
    // which is not the order the fields are made.
    QDialog dialog;
    auto* named = new QLineEdit(&dialog);
    auto* label = new QLabel(QStringLiteral("&Адрес:"), &dialog);
    // The label's buddy names this field, so it is the one control not reported.
    label->setBuddy(named);
    auto* bare = new QLineEdit(QStringLiteral("17"), &dialog);
    bare->setObjectName(QStringLiteral("bare"));
    auto* byValue = new QLineEdit(QStringLiteral("9600"), &dialog);
    byValue->setObjectName(QStringLiteral("byValue"));
    // Its accessible name is its own text, so it counts as named by its value.
    byValue->setAccessibleName(QStringLiteral("9600"));
    auto* otherName = new QLineEdit(&dialog);
    otherName->setObjectName(QStringLiteral("otherName"));
    // Its name differs from its label's text; the fault quotes the label without the ampersand and
    // colon.
    otherName->setAccessibleName(QStringLiteral("Порт"));
    (new QLabel(QStringLiteral("&Скорость:"), &dialog))->setBuddy(otherName);
    auto* unlabelledCombo = new QComboBox(&dialog);
    unlabelledCombo->setObjectName(QStringLiteral("unlabelledCombo"));
    unlabelledCombo->addItem(QStringLiteral("COM1"));
    // A combo with a name but no label buddy is reported with no label.
    unlabelledCombo->setAccessibleName(QStringLiteral("Порт"));
    const QStringList faults = a11y::UnnamedControls(&dialog);
    // On failure all faults are printed, one per line.
    ASSERT_EQ(faults.size(), 4) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults[0].contains(QStringLiteral("bare")) && faults[0].endsWith(QStringLiteral("no name")));
    EXPECT_TRUE(faults[1].contains(QStringLiteral("byValue")) && faults[1].contains(QStringLiteral("by its value")));
    EXPECT_TRUE(faults[2].contains(QStringLiteral("unlabelledCombo")) && faults[2].endsWith(QStringLiteral("no label")));
    EXPECT_TRUE(faults[3].contains(QStringLiteral("otherName")) && faults[3].contains(QStringLiteral("\"Скорость\"")));
}

} // namespace
