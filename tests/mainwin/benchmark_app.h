#pragma once
// The application object of the main window's benchmarks: one offscreen QApplication for
// the whole run, made on first use.
#include <QApplication>
#include <QWidget>

inline QApplication& BenchmarkApp(const char* program)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(program), nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QApplication(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Настройка блоков ZELK"));
        return made;
    }();
    return *app;
}

// Until the window is on screen and what it posted itself has run.
inline void ShowAndSettle(QWidget& window)
{
    window.show();
    QApplication::processEvents();
    QApplication::processEvents();
}
