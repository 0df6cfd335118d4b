#pragma once
// Controls that look native when the visual styles are on and classic when they are off:
// a group box, a splitter and a tree view (the size grip is in sizegrip.h, the recent file
// list in recentfilelist.h; this header brings all of them).
#include <QGroupBox>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTreeWidget>
#include <functional>

class QPainter;

// A group box whose frame and caption are drawn with the themed group-box element.
class TThemedGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TThemedGroupBox(QWidget* parent = nullptr);
    explicit TThemedGroupBox(const QString& title, QWidget* parent = nullptr);

    // Where the caption goes in the themed look: empty for an empty caption, else its
    // measured size 8 pixels in from the left (from the right for right-to-left reading).
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintThemed(QPainter& painter);
    void paintClassic(QPainter& painter);
};

// A splitter whose handles, when beveled and themed, show a 1-pixel themed border.
class TThemedSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TThemedSplitter(QWidget* parent = nullptr);
    explicit TThemedSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    bool Beveled() const { return beveled_; }
    void SetBeveled(bool beveled);

    // Called after a themed handle has been painted.
    std::function<void(TThemedSplitter* sender, QPainter& painter)> OnPaint;

protected:
    QSplitterHandle* createHandle() override;

private:
    bool beveled_ = false;
};

// A tree view that takes the explorer look (hot tracking of rows) when themes are on.
class TThemedTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TThemedTreeView(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void CreateWnd();
};

#include "common/recentfilelist.h"
#include "common/sizegrip.h"
