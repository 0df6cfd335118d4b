/*
 * Runs functions from a worker thread in the thread that built the channel, by posting events to a
 * private receiver object that calls them. A waiting call shares a Completion with its event. The
 * event's destructor marks it done whether Qt delivered it or discarded it, and the worker blocks
 * on it until then. close sets the closed flag and discards the pending events, which releases
 * every waiting worker.
 */
#include "uploader/ui_channel.h"

#include <QCoreApplication>
#include <QEvent>
#include <condition_variable>

namespace uploader {

namespace {

// Registered once at start-up. Both kinds run the same way; only posts carry no Completion.
const QEvent::Type kWaitingCall = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kQueuedCall = QEvent::Type(QEvent::registerEventType());

// Done when it has run or when Qt discards it unrun; either way the worker goes on.
struct Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
};

class CallEvent : public QEvent {
public:
    CallEvent(QEvent::Type type, std::function<void()> fn, std::shared_ptr<Completion> completion)
        : QEvent(type), fn_(std::move(fn)), completion_(std::move(completion)) {}
    // Runs after delivery as well as on removal, so a waiting worker is released in both cases.
    ~CallEvent() override
    {
        if (!completion_)
            return;
        std::lock_guard lock(completion_->mutex);
        completion_->done = true;
        completion_->changed.notify_all();
    }
    void run() { fn_(); }

private:
    std::function<void()> fn_;
    std::shared_ptr<Completion> completion_;
};

class Receiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == kWaitingCall || e->type() == kQueuedCall) {
            static_cast<CallEvent*>(e)->run();
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

UiChannel::UiChannel() : shared_(std::make_shared<Shared>()), receiver_(std::make_unique<Receiver>()) {}

UiChannel::~UiChannel() { close(); }

bool UiChannel::queue(std::function<void()> fn, bool wait)
{
    auto completion = wait ? std::make_shared<Completion>() : nullptr;
    {
        // The post happens under the lock, so close's later removal finds every event posted
        // before the flag was set.
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed)
            return false;
        QCoreApplication::postEvent(receiver_.get(), new CallEvent(wait ? kWaitingCall : kQueuedCall, std::move(fn), completion));
    }
    if (completion) {
        std::unique_lock lock(completion->mutex);
        completion->changed.wait(lock, [&] { return completion->done; });
    }
    return true;
}

bool UiChannel::call(std::function<void()> fn) { return queue(std::move(fn), true); }

bool UiChannel::post(std::function<void()> fn) { return queue(std::move(fn), false); }

void UiChannel::close()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
    }
    // Discarding the queued calls completes them: a worker waiting for one goes on.
    QCoreApplication::removePostedEvents(receiver_.get());
}

} // namespace uploader
