#pragma once
// A display of its own with a window manager, for tests that must see what the user sees: where
// a window lands, which one is in front, where a click goes. Offscreen has no window manager.
#include <QRect>
#include <QString>
#include <QStringList>

namespace wm {

// Xvfb on a free display with openbox managing it. Start it before the QApplication, so that the
// application connects to it.
class VirtualDisplay {
public:
    ~VirtualDisplay();
    // Empty when the display is up and managed (DISPLAY and QT_QPA_PLATFORM are set for this
    // process), else why not.
    QString start();
    void stop();

private:
    int server_ = 0;   // process ids
    int manager_ = 0;
};

// Whether Xvfb can be found at all: without it the tests have nothing to run on.
bool serverInstalled();

// Runs an X tool (xdotool, xprop, xwininfo) on the display and gives its standard output.
QString runTool(const QString& program, const QStringList& arguments);

// The window's place on the screen as the X server has it (the client area, without frame).
QRect screenGeometry(unsigned long window);

// The window manager's frame around the window: left, right, top, bottom; empty when the
// window manager has not framed it (yet).
QList<int> frameExtents(unsigned long window);

// The window manager's active window, 0 when none.
unsigned long activeWindow();

// Makes the window the active one, as a click on its title would.
void activate(unsigned long window);

// A real click of the first button at a point of the screen, through the X server.
void clickAt(QPoint point);

} // namespace wm
