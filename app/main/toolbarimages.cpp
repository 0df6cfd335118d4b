// The tool-bar pictures, drawn at 16 x 16 like the line images: a style's standard icons
// would read several sizes of several image files at every start for a dozen buttons.
#include "app/main/mainimages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace {


const QColor kOutline(0x5a, 0x5a, 0x5a);
const QColor kPaper(0xfc, 0xfc, 0xfc);
const QColor kFolder(0xe8, 0xb8, 0x4a);
const QColor kBlue(0x29, 0x6d, 0xc1);
const QColor kGreen(0x2e, 0x8b, 0x57);
const QColor kRed(0xc0, 0x39, 0x2b);

QPen Outline(const QColor& color, qreal width = 1.0)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet with its top right corner folded.
void Page(QPainter& p)
{
    p.setPen(Outline(kOutline));
    p.setBrush(kPaper);
    p.drawPolygon(QPolygonF({{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}}));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({{9.5, 1.5}, {9.5, 4.5}, {12.5, 4.5}}));
}

void Folder(QPainter& p)
{
    p.setPen(Outline(kFolder.darker(160)));
    p.setBrush(kFolder.darker(115));
    p.drawPolygon(QPolygonF({{1.5, 3.5}, {5.5, 3.5}, {7.0, 5.0}, {13.5, 5.0}, {13.5, 13.5}, {1.5, 13.5}}));
    p.setBrush(kFolder);
    p.drawPolygon(QPolygonF({{1.5, 13.5}, {3.5, 7.5}, {15.0, 7.5}, {13.5, 13.5}}));
}

void Disk(QPainter& p)
{
    p.setPen(Outline(kBlue.darker(150)));
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}));
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4, 2, 7, 5));
    p.setBrush(kBlue.darker(150));
    p.drawRect(QRectF(8, 3, 2, 3));
    p.setBrush(QColor(0xd8, 0xd8, 0xd8));
    p.drawRect(QRectF(4, 10, 8, 4));
}

void Play(QPainter& p)
{
    p.setPen(Outline(kGreen.darker(140)));
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({{4.5, 2.5}, {13.5, 8.0}, {4.5, 13.5}}));
}

void Stop(QPainter& p)
{
    p.setPen(Outline(kRed.darker(140)));
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
}

void Cross(QPainter& p)
{
    p.setPen(Outline(kRed, 2.6));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

// A dial with its scale and needle: calibration.
void Dial(QPainter& p)
{
    p.setPen(Outline(kOutline));
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Outline(kBlue, 1.2));
    p.drawArc(QRectF(4, 4, 8, 8), 200 * 16, -220 * 16);
    p.setPen(Outline(kRed, 1.6));
    p.drawLine(QPointF(8, 8), QPointF(11, 4.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    p.drawEllipse(QRectF(6.5, 6.5, 3, 3));
}

// An arrow down onto a bar: a value written into an output.
void WriteValue(QPainter& p)
{
    p.setPen(Outline(kBlue.darker(140)));
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({{6.5, 1.5}, {9.5, 1.5}, {9.5, 6.5}, {12.5, 6.5}, {8.0, 11.0}, {3.5, 6.5}, {6.5, 6.5}}));
    p.setPen(Outline(kOutline));
    p.setBrush(kGreen);
    p.drawRect(QRectF(2.5, 12.5, 11, 2));
}

// Three sliders: the parameters of a channel.
void Sliders(QPainter& p)
{
    const qreal knobs[3] = {10.5, 5.5, 8.5};
    for (int i = 0; i < 3; ++i) {
        const qreal y = 3.5 + 4.5 * i;
        p.setPen(Outline(kOutline, 1.2));
        p.drawLine(QPointF(2, y), QPointF(14, y));
        p.setPen(Outline(kBlue.darker(150)));
        p.setBrush(kBlue);
        p.drawRect(QRectF(knobs[i] - 1.5, y - 2, 3, 4));
    }
}

// An arrow down into a block: the configuration written into the leading block.
void WriteConfig(QPainter& p)
{
    p.setPen(Outline(kGreen.darker(140)));
    p.setBrush(kGreen);
    p.drawRoundedRect(QRectF(1.5, 8.5, 13, 6), 1.5, 1.5);
    p.setPen(Qt::white);
    p.drawLine(QPointF(4, 11.5), QPointF(12, 11.5));
    p.setPen(Outline(kBlue.darker(140)));
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF({{6.5, 0.5}, {9.5, 0.5}, {9.5, 3.5}, {12.0, 3.5}, {8.0, 7.5}, {4.0, 3.5}, {6.5, 3.5}}));
}

// A pencil: editing the configuration.
void Pencil(QPainter& p)
{
    p.translate(8, 8);
    p.rotate(-45);
    p.setPen(Outline(kOutline));
    p.setBrush(kFolder);
    p.drawRect(QRectF(-4.5, -2, 9, 4));
    p.setBrush(kRed);
    p.drawRect(QRectF(4.5, -2, 2.5, 4));
    p.setBrush(QColor(0xf0, 0xd9, 0xa8));
    p.drawPolygon(QPolygonF({{-4.5, -2}, {-4.5, 2}, {-8, 0}}));
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    p.drawPolygon(QPolygonF({{-6.8, -0.7}, {-6.8, 0.7}, {-8, 0}}));
}

// The pictures by the actions' image indices; index 6 has no action.
using Drawing = void (*)(QPainter&);
constexpr Drawing kDrawings[] = {Page, Folder, Disk, Play, Stop, Cross, nullptr, Dial, WriteValue, Sliders,
                                 WriteConfig, Pencil};

} // namespace

QIcon ToolBarIcon(int image)
{
    if (image < 0 || image >= int(std::size(kDrawings)) || !kDrawings[image]) return {};
    QPixmap pixmap(kImageSize, kImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    kDrawings[image](painter);
    painter.end();
    return QIcon(pixmap);
}
