#pragma once
// A resize grip that keeps itself in the bottom-right corner of its parent's client area;
// dragging its right-hand square resizes the window from that corner.
#include <QPoint>
#include <QSize>
#include <QWidget>

class TSizeGrip : public QWidget {
    Q_OBJECT
public:
    explicit TSizeGrip(QWidget* parent = nullptr);

    // Any placement is moved to the parent's bottom-right corner (the size is kept).
    void SetBounds(int left, int top, int width, int height);
    // The part that resizes the window: the square at the right end of the grip.
    QRect hitRect() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void keepInCorner();
    void watchParent();

    QWidget* watched_ = nullptr;
    bool dragging_ = false;
    QPoint dragStart_;
    QSize windowStart_;
};
