/*
 * Draws themed controls with the current Qt style. Palette, font and direction come from the given
 * widget, or from the application when the widget is null. drawThemedElement sends each element to
 * a helper. The helper fills a style option through prepare, maps the normal, hot or pressed look
 * to style state flags, and hands the option to the style. The group-box frame is first measured
 * by rendering it into an offscreen image, so that it can be shifted up and clipped to start at
 * the rectangle's top. themesEnabled is false without a widget application or under the style
 * named "windows".
 */
#include "platform/theme_services.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

namespace platform {
namespace {

QStyle* style(const QWidget* widget)
{
    return widget ? widget->style() : QApplication::style();
}

// Palette, font and direction from the widget when there is one.
void prepare(QStyleOption& option, const QRect& rect, const QWidget* widget, QStyle::State state)
{
    if (widget)
        option.initFrom(widget);
    else
        option.palette = QApplication::palette();
    option.rect = rect;
    // This replaces the state that initFrom copied, so a disabled or focused widget still draws as
    // a plain enabled one.
    option.state = state | QStyle::State_Enabled;
}

enum class Look { Normal, Hot, Pressed };

QStyle::State stateOf(Look look)
{
    switch (look) {
    case Look::Hot: return QStyle::State_MouseOver | QStyle::State_Raised;
    case Look::Pressed: return QStyle::State_Sunken | QStyle::State_On;
    case Look::Normal: break;
    }
    // Normal breaks out to here, and so would any value the switch does not name.
    return QStyle::State_Raised;
}

void drawPushButton(QPainter& painter, const QRect& rect, const QWidget* widget, Look look)
{
    QStyleOptionButton option;
    prepare(option, rect, widget, stateOf(look));
    style(widget)->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, widget);
}

// The arrow button at the right of a combo box, as the in-place editor shows it.
void drawDropDownButton(QPainter& painter, const QRect& rect, const QWidget* widget, Look look)
{
    QStyleOptionButton button;
    prepare(button, rect, widget, stateOf(look));
    // The panel and the arrow share one rect and one state; the arrow is drawn second, so it lies
    // on top of the panel.
    style(widget)->drawPrimitive(QStyle::PE_PanelButtonTool, &button, &painter, widget);
    QStyleOption arrow;
    prepare(arrow, rect, widget, stateOf(look));
    style(widget)->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, widget);
}

void drawTreeGlyph(QPainter& painter, const QRect& rect, const QWidget* widget, bool opened)
{
    QStyleOption option;
    // State_Children makes the style draw an expand/collapse indicator, and State_Open picks the
    // expanded form.
    QStyle::State state = QStyle::State_Children | QStyle::State_Item;
    if (opened)
        state |= QStyle::State_Open;
    prepare(option, rect, widget, state);
    style(widget)->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter, widget);
}

void drawHeaderSection(QPainter& painter, const QRect& rect, const QWidget* widget, Look look)
{
    QStyleOptionHeader option;
    prepare(option, rect, widget, stateOf(look) | QStyle::State_Horizontal);
    option.orientation = Qt::Horizontal;
    // The Middle position keeps the style from giving the section first-section or last-section
    // end treatment.
    option.position = QStyleOptionHeader::Middle;
    // Some styles draw every header section alike; the shade keeps hot and pressed visible.
    const QColor button = option.palette.color(QPalette::Button);
    // For example, a button colour of value 200 becomes about 212 when hot and about 178 when
    // pressed.
    if (look == Look::Hot)
        option.palette.setColor(QPalette::Button, button.lighter(106));
    else if (look == Look::Pressed)
        option.palette.setColor(QPalette::Button, button.darker(112));
    style(widget)->drawControl(QStyle::CE_HeaderSection, &option, &painter, widget);
}

// The style's own group-box frame for rect.
void styleGroupBoxFrame(QPainter& painter, const QRect& rect, const QWidget* widget)
{
    QStyleOptionFrame option;
    prepare(option, rect, widget, QStyle::State_None);
    option.lineWidth = 1;
    option.midLineWidth = 0;
    style(widget)->drawPrimitive(QStyle::PE_FrameGroupBox, &option, &painter, widget);
}

// How far below its rectangle's top the style starts a group-box frame (Fusion leaves room
// for a caption there): the frame's first row less its first column, as a frame's ring is
// as thick at the top as at the left.
int groupBoxTopMargin(const QWidget* widget)
{
    QImage probe(32, 128, QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    QPainter painter(&probe);
    styleGroupBoxFrame(painter, probe.rect(), widget);
    // The painter must be ended before the probe's pixels are read.
    painter.end();
    auto drawn = [&probe](int x, int y) { return qAlpha(probe.pixel(x, y)) != 0; };
    int top = 0;
    // This scans down the middle column to the first painted row, which is the top of the frame as
    // the style places it.
    while (top < probe.height() && !drawn(probe.width() / 2, top))
        ++top;
    int left = 0;
    // This scans across a row 16 pixels above the bottom to the first painted column, which is the
    // frame's inset from the left.
    while (left < probe.width() / 2 && !drawn(left, probe.height() - 16))
        ++left;
    // For example, a top of 7 and a left of 1 give a margin of 6. When the middle column has no
    // painted pixel, the margin is 0, and qMax keeps the result from going below 0.
    return top < probe.height() ? qMax(0, top - left) : 0;
}

// The frame exactly in rect: the caption's place is the caller's business.
void drawGroupBoxFrame(QPainter& painter, const QRect& rect, const QWidget* widget)
{
    // The margin is measured again on every draw, so it follows the style of the widget passed in.
    const int margin = groupBoxTopMargin(widget);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // The frame rect starts margin pixels above rect, so the frame's top line lands on rect's top,
    // and the clip cuts off the gap the style leaves above it. save and restore keep this clip
    // from reaching the caller.
    styleGroupBoxFrame(painter, rect.adjusted(0, -margin, 0, 0), widget);
    painter.restore();
}

void drawGripper(QPainter& painter, const QRect& rect, const QWidget* widget)
{
    QStyleOptionSizeGrip option;
    prepare(option, rect, widget, QStyle::State_None);
    option.corner = Qt::BottomRightCorner;
    style(widget)->drawControl(QStyle::CE_SizeGrip, &option, &painter, widget);
}

} // namespace

bool themesEnabled()
{
    // Without a QApplication, for instance under a plain QCoreApplication or with no application
    // at all, nothing is themed.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false; // nothing is drawn without a widget application
    const QStyle* current = QApplication::style();
    // The comparison ignores case: "Windows" gives false and "Fusion" gives true.
    return current && current->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0;
}

void drawThemedElement(QPainter& painter, ThemedElement element, const QRect& rect, const QWidget* widget)
{
    switch (element) {
    case ThemedElement::PushButtonNormal: return drawPushButton(painter, rect, widget, Look::Normal);
    case ThemedElement::PushButtonHot: return drawPushButton(painter, rect, widget, Look::Hot);
    case ThemedElement::PushButtonPressed: return drawPushButton(painter, rect, widget, Look::Pressed);
    case ThemedElement::DropDownButtonNormal: return drawDropDownButton(painter, rect, widget, Look::Normal);
    case ThemedElement::DropDownButtonHot: return drawDropDownButton(painter, rect, widget, Look::Hot);
    case ThemedElement::DropDownButtonPressed: return drawDropDownButton(painter, rect, widget, Look::Pressed);
    case ThemedElement::TreeViewGlyphClosed: return drawTreeGlyph(painter, rect, widget, false);
    case ThemedElement::TreeViewGlyphOpened: return drawTreeGlyph(painter, rect, widget, true);
    case ThemedElement::HeaderItemNormal: return drawHeaderSection(painter, rect, widget, Look::Normal);
    case ThemedElement::HeaderItemHot: return drawHeaderSection(painter, rect, widget, Look::Hot);
    case ThemedElement::HeaderItemPressed: return drawHeaderSection(painter, rect, widget, Look::Pressed);
    case ThemedElement::GroupBoxFrame: return drawGroupBoxFrame(painter, rect, widget);
    case ThemedElement::Gripper: return drawGripper(painter, rect, widget);
    // EditTextNormal is drawn by the same code that paintThemedBorder runs.
    case ThemedElement::EditTextNormal: return paintThemedBorder(painter, rect, widget);
    }
}

void paintThemedBorder(QPainter& painter, const QRect& rect, const QWidget* widget)
{
    QStyleOptionFrame option;
    prepare(option, rect, widget, QStyle::State_Sunken);
    // Taking the width from the style's default frame metric makes the border as thick as the
    // style's own line edits.
    option.lineWidth = style(widget)->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, widget);
    option.midLineWidth = 0;
    style(widget)->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, widget);
}

} // namespace platform
