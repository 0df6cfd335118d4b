#include "tests/walker/turns.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace walker {
namespace {

// The count of windows shown when the window came up last, kept on the window itself.
constexpr char kShownAt[] = "walkerShownAt";

} // namespace

Turns::Turns()
{
    qApp->installEventFilter(this);
}

Turns::~Turns()
{
    if (qApp) qApp->removeEventFilter(this);
}

bool Turns::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::Show && object->isWidgetType() && static_cast<QWidget*>(object)->isWindow())
        object->setProperty(kShownAt, QVariant::fromValue(++shows_));
    return false;
}

bool Turns::MayAct(const QWidget* front) const
{
    return acting_.empty() || (front && front->property(kShownAt).toULongLong() > acting_.back());
}

Turns::Turn::Turn(Turns& turns) : turns_(turns)
{
    turns_.acting_.push_back(turns_.shows_);
}

Turns::Turn::~Turn()
{
    turns_.acting_.pop_back();
}

} // namespace walker
