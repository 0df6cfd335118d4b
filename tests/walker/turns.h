#pragma once
// The walk's own turns. At a tick the walk acts: it plays an event in the window in front, or
// runs a move of its visit. A handler may turn the event loop inside that event (a dialog's or
// a box's own loop, a wait), and later ticks come there. Such a tick acts only in a window that
// came up since the tick still acting began (the dialog the click opened, a box it raised);
// every other window, the main window above all, is left alone until that tick has ended. The
// walk thus starts nothing of its own inside its own input, and whatever comes up meanwhile in
// a window it was not acting in was started by the program.
#include <QObject>
#include <cstdint>
#include <vector>

class QWidget;

namespace walker {

class Turns : public QObject {
public:
    // Watches every window the application shows, from now on.
    Turns();
    ~Turns() override;

    // Whether a tick may act in this window now.
    bool MayAct(const QWidget* front) const;
    // Ticks acting now, one inside the other.
    int Depth() const { return int(acting_.size()); }

    // A tick acting, for as long as it lives.
    class Turn {
    public:
        explicit Turn(Turns& turns);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        Turns& turns_;
    };

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    uint64_t shows_ = 0;            // windows shown so far
    std::vector<uint64_t> acting_;  // the count when each acting tick began
};

} // namespace walker
