// A whole process for timing from outside (farm-bench): the program's start-up up to the
// shown main window with every plug-in beside it loaded, then an orderly exit. With the
// argument "empty" the same process shows an empty Qt Widgets window instead, the yardstick;
// with "text" a window with one line of text, which shows what the font database that any
// window with text loads costs beyond it.
#include "app/main/maintexts.h"
#include "app/main/tform1.h"
#include "platform/dynamic_library.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(MainTexts::AppTitle);
    const bool empty = argc > 1 && std::strcmp(argv[1], "empty") == 0;
    if (empty || (argc > 1 && std::strcmp(argv[1], "text") == 0)) {
        QWidget window;
        window.resize(659, 435);
        if (!empty) (new QLabel(MainTexts::AppTitle, &window))->move(8, 8);
        window.show();
        QApplication::processEvents();
        return window.isVisible() ? 0 : 1;
    }
    TForm1 form(QString::fromStdString(platform::programDirectory()));
    form.show();
    // The plug-ins load from a message the window posts itself once shown.
    while (form.FHost.FCardLibCount == 0 && !form.Terminated())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    return form.Terminated() ? 1 : 0;
}
