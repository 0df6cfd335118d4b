#pragma once
// What a screen reader finds in a window: every control a user can reach, read through Qt's
// accessibility interfaces, and the ones it could not announce by their purpose.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "common/accessible_names.h"

namespace a11y {

// Roles a user operates; each must say what it is for.
inline bool IsControlRole(QAccessible::Role role)
{
    static const QSet<QAccessible::Role> roles = {
        QAccessible::EditableText, QAccessible::ComboBox,    QAccessible::SpinBox,      QAccessible::PushButton,
        QAccessible::CheckBox,     QAccessible::RadioButton, QAccessible::Slider,       QAccessible::Dial,
        QAccessible::ButtonMenu,   QAccessible::ButtonDropDown, QAccessible::ButtonDropGrid, QAccessible::PageTab,
        QAccessible::MenuItem,     QAccessible::Link,        QAccessible::Table,        QAccessible::Tree,
        QAccessible::List,         QAccessible::HotkeyField,
    };
    return roles.contains(role);
}

// Controls that hold a value the user types: their name must not be that value. A combo box is
// named by the item it shows, as Qt and GTK name it, and says what it is for through its label.
inline bool HoldsValue(QAccessible::Role role)
{
    return role == QAccessible::EditableText || role == QAccessible::SpinBox;
}

inline bool LabelledBy(QAccessibleInterface* iface, const QObject* label)
{
    const auto labels = iface->relations(QAccessible::Label);
    return std::any_of(labels.cbegin(), labels.cend(), [label](const auto& relation) {
        return label != nullptr ? relation.first->object() == label
                                : qobject_cast<const QLabel*>(relation.first->object()) != nullptr;
    });
}

// The parts of a combo box, a spin box or a list of items belong to it and are announced
// through it; a grid's cells are read through its table interface.
inline bool IsComposite(QAccessible::Role role)
{
    return role == QAccessible::ComboBox || role == QAccessible::SpinBox || role == QAccessible::Table
           || role == QAccessible::Tree || role == QAccessible::List;
}

// A widget the user can tab to is a control whatever its role (a custom grid, say), unless it
// hands the focus on to a part of its own (a page control to its tabs).
inline bool TakesFocus(QAccessibleInterface* iface)
{
    const auto* widget = qobject_cast<const QWidget*>(iface->object());
    return widget != nullptr && (widget->focusPolicy() & Qt::TabFocus) && widget->focusProxy() == nullptr
           && iface->role() != QAccessible::PageTabList;
}

inline QString Describe(QAccessibleInterface* iface)
{
    const QObject* object = iface->object();
    QString where = object != nullptr ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?");
    if (object != nullptr && !object->objectName().isEmpty())
        where += QLatin1Char(' ') + object->objectName();
    return where + QStringLiteral(" (role %1)").arg(int(iface->role()));
}

inline void CollectFaults(QAccessibleInterface* iface, const QString& path, QStringList& faults, int depth)
{
    if (iface == nullptr || !iface->isValid() || depth > 40)
        return;
    const QAccessible::Role role = iface->role();
    const QString here = path + QStringLiteral(" / ") + Describe(iface);
    if (depth > 0 && (IsControlRole(role) || TakesFocus(iface))) {
        const QString name = iface->text(QAccessible::Name).trimmed();
        if (name.isEmpty())
            faults << here + QStringLiteral(": no name");
        else if (role == QAccessible::ComboBox && !LabelledBy(iface, nullptr))
            faults << here + QStringLiteral(": no label");
        else if (HoldsValue(role) && name == iface->text(QAccessible::Value).trimmed())
            faults << here + QStringLiteral(": named by its value \"%1\"").arg(name);
    }
    if (depth > 0 && IsComposite(role))
        return;
    for (int i = 0; i < iface->childCount(); ++i)
        CollectFaults(iface->child(i), here, faults, depth + 1);
}

// A label's text as the name it gives: without the accelerator marker and the closing colon.
inline QString LabelText(const QString& text)
{
    QString name = LabelName(text).trimmed();
    while (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

// Every field a label points to is announced with the label's text (a field may say more, as
// an edit of a table names its row and its column), a combo box through its labelled-by relation.
inline void CollectMislabelled(QWidget* window, QStringList& faults)
{
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        QWidget* field = label->buddy();
        const QString text = LabelText(label->text());
        if (field == nullptr || text.isEmpty())
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
        if (iface != nullptr && iface->role() == QAccessible::ComboBox) {
            if (!LabelledBy(iface, label))
                faults << Describe(iface) + QStringLiteral(": not labelled by \"%1\"").arg(text);
            continue;
        }
        const QString name = iface != nullptr ? iface->text(QAccessible::Name) : QString();
        if (!name.contains(text))
            faults << Describe(iface) + QStringLiteral(": labelled \"%1\" but named \"%2\"").arg(text, name);
    }
}

// Every control below window that a screen reader could not announce by its purpose: one
// with no name, a field named by what it holds, a combo box without a label, or a field named
// other than by its label. Hidden controls count too (a page or a field another choice shows),
// so that one walk covers every state of the window.
inline QStringList UnnamedControls(QWidget* window)
{
    QStringList faults;
    CollectFaults(QAccessible::queryAccessibleInterface(window), QString::fromLatin1(window->metaObject()->className()),
                  faults, 0);
    CollectMislabelled(window, faults);
    return faults;
}

} // namespace a11y
