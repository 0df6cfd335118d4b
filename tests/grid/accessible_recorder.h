#pragma once
// Qt's accessibility switched on as when a screen reader runs, with the notices it would send
// to the reader written down instead. Offscreen there is no reader to switch it on, so the
// platform's accessibility is switched on directly (as Qt's own accessibility tests do).
#include <QAccessible>
#include <QObject>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <vector>

// One notice as the reader would get it; the row and column range only for a table change.
struct AccessibleNotice {
    QAccessible::Event type;
    const QObject* object;
    int child;
    int modelChange = -1;
    int firstRow = -1, lastRow = -1, firstColumn = -1, lastColumn = -1;
};

class AccessibleRecorder {
public:
    AccessibleRecorder()
    {
        current() = this;
        previous_ = QAccessible::installUpdateHandler(&Record);
        SetActive(true);
    }
    ~AccessibleRecorder()
    {
        SetActive(false);
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }
    AccessibleRecorder(const AccessibleRecorder&) = delete;
    AccessibleRecorder& operator=(const AccessibleRecorder&) = delete;

    // The notices about one object of the given types, in the order they came; all are
    // forgotten afterwards.
    std::vector<AccessibleNotice> Take(const QObject* object, std::vector<QAccessible::Event> types)
    {
        std::vector<AccessibleNotice> taken;
        for (const AccessibleNotice& n : notices_)
            if (n.object == object && std::find(types.begin(), types.end(), n.type) != types.end()) taken.push_back(n);
        notices_.clear();
        return taken;
    }
    void Clear() { notices_.clear(); }

private:
    static AccessibleRecorder*& current()
    {
        static AccessibleRecorder* recorder = nullptr;
        return recorder;
    }
    static void SetActive(bool active)
    {
        if (QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility())
            platform->setActive(active);
    }
    static void Record(QAccessibleEvent* event)
    {
        AccessibleNotice n{event->type(), event->object(), event->child()};
        if (event->type() == QAccessible::TableModelChanged) {
            auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
            n.modelChange = change->modelChangeType();
            n.firstRow = change->firstRow();
            n.lastRow = change->lastRow();
            n.firstColumn = change->firstColumn();
            n.lastColumn = change->lastColumn();
        }
        if (current()) current()->notices_.push_back(n);
    }

    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<AccessibleNotice> notices_;
};
