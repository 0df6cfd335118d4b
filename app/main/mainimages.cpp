/*
 * Draws the 16-pixel pictures of the line view in code. Describe maps an image index to a shape
 * and a colour, and Draw paints that pair onto a transparent pixmap. CreateLineImages fills an
 * image list with indices 0 to 19 in order, reusing a pixmap already drawn for the same pair, and
 * LineIcon draws one index afresh as an icon for the tree.
 */
#include "app/main/mainimages.h"

#include "app/grid/ex_grid_images.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kLineImageCount = 20;

enum class Shape { Line, Empty, Block, Channel };

struct LineImage {
    Shape shape;
    QColor color;
};

// Faulty blocks (3, 10, 12, 14) and channels (5) are red, an unknown block (7) amber,
// an empty position (1) an outline.
LineImage Describe(int index)
{
    // Any index not listed, including indices past 19, falls to the healthy block.
    const QColor healthy(0x2e, 0x8b, 0x57), faulty(0xc0, 0x39, 0x2b), unknown(0xe6, 0x9b, 0x00),
        channel(0x29, 0x6d, 0xc1), other(0x80, 0x80, 0x80);
    switch (index) {
    case 0: return {Shape::Line, other};
    case 1: return {Shape::Empty, other};
    case 3: case 10: case 12: case 14: return {Shape::Block, faulty};
    case 5: return {Shape::Channel, faulty};
    case 6: case 19: return {Shape::Channel, channel};
    case 7: return {Shape::Block, unknown};
    case 16: return {Shape::Channel, other};
    default: return {Shape::Block, healthy};
    }
}

QPixmap Draw(const LineImage& image)
{
    QPixmap pixmap(kImageSize, kImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(image.color.darker(140));
    switch (image.shape) {
    case Shape::Line:
        painter.setBrush(image.color.lighter(150));
        // The bars start at x = 1, 6 and 11: three 4-by-10 rectangles.
        for (int x = 1; x < kImageSize; x += 5) painter.drawRect(x, 3, 4, 10);
        break;
    case Shape::Empty:
        painter.setPen(QPen(image.color, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel origins put the one-pixel outline on pixel centres, so antialiasing keeps
        // it sharp.
        painter.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 2, 2);
        break;
    case Shape::Block:
        painter.setBrush(image.color);
        painter.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 2, 2);
        painter.setPen(Qt::white);
        painter.drawLine(5, 5, 11, 5);
        painter.drawLine(5, 8, 11, 8);
        break;
    case Shape::Channel:
        painter.setBrush(image.color);
        painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        break;
    }
    return pixmap;
}

} // namespace

TImageList* CreateLineImages(QObject* parent)
{
    auto* list = new TImageList(kImageSize, kImageSize, parent);
    // Many indices share a picture (every healthy block looks alike): each is drawn once.
    std::vector<std::pair<LineImage, QPixmap>> drawn;
    for (int i = 0; i < kLineImageCount; ++i) {
        const LineImage image = Describe(i);
        auto same = std::find_if(drawn.begin(), drawn.end(), [&](const auto& d) {
            return d.first.shape == image.shape && d.first.color == image.color;
        });
        // The twenty indices need only eight distinct pictures: line, empty position, faulty
        // block, faulty channel, plain channel, unknown block, grey channel and healthy block.
        if (same == drawn.end()) same = drawn.insert(drawn.end(), {image, Draw(image)});
        list->Add(same->second);
    }
    return list;
}

QIcon LineIcon(int index)
{
    return QIcon(Draw(Describe(index)));
}
