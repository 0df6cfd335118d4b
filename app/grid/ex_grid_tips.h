#pragma once
// The cell tip: a small top-most window whose text lies exactly over the cell's text.
#include <QString>
#include <QWidget>

class TCustomGridView;

class TGridTipsWindow : public QWidget {
    Q_OBJECT
public:
    explicit TGridTipsWindow(TCustomGridView* grid);

    TCustomGridView* Grid() const { return grid_; }
    const QString& Caption() const { return caption_; }
    // Shows the tip at rect (screen coordinates) without taking the activation.
    virtual void ActivateHint(const QRect& rect, const QString& hint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TCustomGridView* grid_;
    QString caption_;
};
