#pragma once
// The visual styles: whether they are on, and the themed elements the controls draw.
#include <QRect>

class QPainter;
class QWidget;

namespace platform {

// Themes are on unless the application style is the classic "Windows" one.
bool themesEnabled();

enum class ThemedElement {
    PushButtonNormal,
    PushButtonHot,
    PushButtonPressed,
    DropDownButtonNormal,
    DropDownButtonHot,
    DropDownButtonPressed,
    TreeViewGlyphClosed,
    TreeViewGlyphOpened,
    HeaderItemNormal,
    HeaderItemHot,
    HeaderItemPressed,
    GroupBoxFrame,
    // The size grip of a status bar, for the bottom-right corner of a window.
    Gripper,
    // The border of an edit field, as paintThemedBorder draws it.
    EditTextNormal,
};

// Draws the element into rect with the application style; widget (may be null) supplies palette and font.
// The element starts at rect's top even where the style would leave room for a caption.
void drawThemedElement(QPainter& painter, ThemedElement element, const QRect& rect,
                       const QWidget* widget = nullptr);
// The themed border of a control (an edit frame), drawn just inside rect.
void paintThemedBorder(QPainter& painter, const QRect& rect, const QWidget* widget = nullptr);

} // namespace platform
