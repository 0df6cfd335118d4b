/*
 * Paints a group box and splitter handles in the themed look when platform::themesEnabled() is
 * true and in the classic or stock Qt look otherwise, and gives a tree view hover tracking. The
 * group box chooses on each paint between a themed frame clipped around its caption and a
 * hand-drawn etched frame. Each splitter handle reads its owning splitter's Beveled flag and
 * OnPaint callback when it paints.
 */
#include "common/ex_controls.h"

#include "common/classicdraw.h"
#include "platform/theme_services.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>

namespace {

// Space between the frame's left (or right) end and the caption.
constexpr int kCaptionIndent = 8;

// The caption as drawn: accelerator marks ("&") are not part of the measured text.
QString visibleCaption(const QString& title)
{
    QString text;
    text.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        // An '&' with a character after it is skipped and that character is kept, so "Sa&ve"
        // measures as "Save" and "&&" as one "&"; a final lone '&' stays.
        if (title.at(i) == QLatin1Char('&') && i + 1 < title.size())
            ++i;
        text.append(title.at(i));
    }
    return text;
}

} // namespace

// ---- TThemedGroupBox ----

TThemedGroupBox::TThemedGroupBox(QWidget* parent) : QGroupBox(parent) {}

TThemedGroupBox::TThemedGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

QRect TThemedGroupBox::captionRect() const
{
    if (title().isEmpty())
        return {};
    const QFontMetrics metrics(font());
    const QString text = visibleCaption(title());
    const int width = metrics.horizontalAdvance(text);
    // Right to left, a 50-pixel caption in a 200-pixel box starts at 142 and ends 8 pixels from
    // the edge.
    const int x = layoutDirection() == Qt::RightToLeft ? this->width() - width - kCaptionIndent : kCaptionIndent;
    return {x, 0, width, metrics.height()};
}

void TThemedGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    if (platform::themesEnabled())
        paintThemed(painter);
    else
        paintClassic(painter);
}

void TThemedGroupBox::paintThemed(QPainter& painter)
{
    const QRect caption = captionRect();
    QRect frame = rect();
    // The frame's top line runs through the caption's middle; an empty caption has height 0, so
    // the frame starts at the top.
    frame.setTop(caption.height() / 2);
    painter.save();
    // The caption is cut out of the clip so the frame line does not cross the text.
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(caption)));
    platform::drawThemedElement(painter, platform::ThemedElement::GroupBoxFrame, frame, this);
    painter.restore();
    if (!caption.isEmpty())
        style()->drawItemText(&painter, caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                              palette(), isEnabled(), title(), QPalette::WindowText);
}

void TThemedGroupBox::paintClassic(QPainter& painter)
{
    const QFontMetrics metrics(font());
    const int h = metrics.height();
    // The frame in the system's form (right and bottom exclusive).
    const QRect frame(QPoint(0, h / 2 - 1), QPoint(width() - 1, height() - 1));
    painter.setBrush(Qt::NoBrush);
    const QPalette& colors = palette();
    auto frameRect = [&painter](const QRect& r, const QColor& color) {
        painter.setPen(color);
        // With a 1-pixel pen, drawRect covers one pixel past the right and bottom, hence the
        // shrink by one.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    };
    if (!isFlat()) {
        // A light rectangle 1 pixel right and down, under a dark one 1 pixel smaller, gives the
        // etched double line.
        frameRect(frame.adjusted(1, 1, 0, 0), colors.color(QPalette::Light));
        frameRect(frame.adjusted(0, 0, -1, -1), colors.color(QPalette::Dark));
    } else {
        frameRect(frame, colors.color(QPalette::WindowText));
    }
    if (title().isEmpty())
        return;
    const QString text = visibleCaption(title());
    const int textWidth = metrics.horizontalAdvance(text);
    const int x = layoutDirection() == Qt::RightToLeft ? frame.right() + 1 - textWidth - kCaptionIndent
                                                      : kCaptionIndent;
    const QRect caption(x, 0, textWidth, h);
    // The filled caption background hides the frame line under the text.
    painter.fillRect(caption, colors.color(QPalette::Window));
    style()->drawItemText(&painter, caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
                          colors, isEnabled(), title(), QPalette::WindowText);
}

// ---- TThemedSplitter ----

namespace {

class ThemedSplitterHandle : public QSplitterHandle {
public:
    ThemedSplitterHandle(Qt::Orientation orientation, TThemedSplitter* parent)
        : QSplitterHandle(orientation, parent), owner_(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Unthemed or unbeveled handles keep Qt's own painting, and OnPaint is then not called.
        if (!platform::themesEnabled() || !owner_->Beveled()) {
            QSplitterHandle::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        // Widened along the handle so that only the long sides of the border show.
        QRect ring = rect();
        // A horizontal splitter has upright handles, so the ring reaches 1 pixel above and below
        // the widget and its top and bottom lines are not seen.
        if (orientation() == Qt::Horizontal)
            ring.adjust(0, -1, 0, 1);
        else
            ring.adjust(-1, 0, 1, 0);
        painter.save();
        // Only the 1-pixel ring between ring and its inset is painted, over the Window-coloured
        // fill.
        painter.setClipRegion(QRegion(ring).subtracted(QRegion(ring.adjusted(1, 1, -1, -1))));
        platform::drawThemedElement(painter, platform::ThemedElement::EditTextNormal, ring, this);
        painter.restore();
        if (owner_->OnPaint)
            owner_->OnPaint(owner_, painter);
    }

private:
    TThemedSplitter* owner_;
};

} // namespace

TThemedSplitter::TThemedSplitter(QWidget* parent) : QSplitter(parent) {}

TThemedSplitter::TThemedSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {}

void TThemedSplitter::SetBeveled(bool beveled)
{
    // Handles read Beveled() when they paint, so each is repainted on a real change.
    if (beveled_ == beveled)
        return;
    beveled_ = beveled;
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

QSplitterHandle* TThemedSplitter::createHandle()
{
    return new ThemedSplitterHandle(orientation(), this);
}

// ---- TThemedTreeView ----

TThemedTreeView::TThemedTreeView(QWidget* parent) : QTreeWidget(parent) {}

bool TThemedTreeView::event(QEvent* event)
{
    // Polish comes once the style is settled, before the first show: our window creation.
    if (event->type() == QEvent::Polish)
        CreateWnd();
    return QTreeWidget::event(event);
}

void TThemedTreeView::CreateWnd()
{
    if (!platform::themesEnabled())
        return;
    // The explorer look: rows light up under the mouse.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
}
