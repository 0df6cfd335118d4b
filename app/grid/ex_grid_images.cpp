/*
 * Stores images of one size, draws one clipped to a box, and emits Change after each Add or Clear.
 */
#include "app/grid/ex_grid_images.h"

#include <QPainter>

TImageList::TImageList(int width, int height, QObject* parent)
    : QObject(parent), width_(width), height_(height) {}

int TImageList::Add(const QPixmap& image)
{
    // QPixmap::scaled with a width and height ignores aspect ratio by default, so each stored
    // image is exactly width_ by height_.
    images_.push_back(image.size() == QSize(width_, height_) ? image
                                                             : image.scaled(width_, height_));
    emit Change();
    return Count() - 1;
}

void TImageList::Clear()
{
    images_.clear();
    emit Change();
}

void TImageList::Draw(QPainter& painter, int index, int x, int y, int w, int h, bool blend,
                      int overlay) const
{
    if (index < 0 || index >= Count() || w <= 0 || h <= 0) return;
    painter.save();
    // Intersecting the clip keeps both the image and its overlay inside the box; save and restore
    // undo the clip and the opacity.
    painter.setClipRect(QRect(x, y, w, h), Qt::IntersectClip);
    if (blend) painter.setOpacity(0.5);
    painter.drawPixmap(x, y, images_[size_t(index)]);
    if (overlay >= 0 && overlay < Count()) painter.drawPixmap(x, y, images_[size_t(overlay)]);
    painter.restore();
}
