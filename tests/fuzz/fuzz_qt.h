#pragma once
// One offscreen QApplication for a fuzz target's whole run, made before the first input.
#include <QApplication>
#include <QStandardPaths>
#include <cstdlib>

namespace fuzz {

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "zelk_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QStandardPaths::setTestModeEnabled(true);
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace fuzz
