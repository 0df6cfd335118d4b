#pragma once
// An image list for cell and header images: images of one size, and a change signal
// the grid and header follow. Freeing the list is seen through QObject::destroyed.
#include <QObject>
#include <QPixmap>
#include <vector>

class QPainter;

class TImageList : public QObject {
    Q_OBJECT
public:
    TImageList(int width, int height, QObject* parent = nullptr);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return int(images_.size()); }
    // Scaled to the list's size when needed; returns the new index.
    int Add(const QPixmap& image);
    void Clear();
    // Draws image index cut to (x, y, w, h); blend gives the selected look.
    void Draw(QPainter& painter, int index, int x, int y, int w, int h, bool blend = false,
              int overlay = -1) const;

signals:
    void Change();

private:
    int width_;
    int height_;
    std::vector<QPixmap> images_;
};
