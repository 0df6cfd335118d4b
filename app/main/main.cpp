// The program entry: the application with its title, the main window, the message loop.
#include "app/main/ksm8rtuparam.h"
#include "app/main/maintexts.h"
#include "app/main/qt_language.h"
#include "app/main/tform1.h"
#include "platform/dynamic_library.h"
#include "platform/message_box.h"

#include <QApplication>
#include <exception>

namespace {

void ShowException(const std::exception& error)
{
    platform::messageBox(nullptr, QApplication::applicationName(), QString::fromUtf8(error.what()),
                         platform::MsgIcon::Error);
}

// An exception that leaves an event handler is shown, and the message loop goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            ShowException(error);
            return false;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    LoadQtTranslations();
    QApplication::setApplicationName(MainTexts::AppTitle);
    try {
        TForm1 form(QString::fromStdString(platform::programDirectory()));
        if (form.Terminated()) return 0;
        platform::setMainWindow(&form);
        const QStringList arguments = QApplication::arguments();
        if (arguments.size() > 1) form.SetCommandLineFile(arguments[1]);
        // The only dialog made at start-up, kept for the whole run.
        TKsm8RtuParamForm rtuParamForm(&form);
        Ksm8RtuParamForm = &rtuParamForm;
        QObject::connect(&form, &TForm1::TerminateRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        form.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return 0;
}
