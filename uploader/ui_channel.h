#pragma once
// Calls from the upload worker into the user-interface thread. A waiting call returns once
// the user-interface thread has run it, or at once when the channel is closed; so the
// user-interface thread may close the channel and then wait for the worker without either
// waiting for the other.
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace uploader {

class UiChannel {
public:
    UiChannel();
    ~UiChannel();
    UiChannel(const UiChannel&) = delete;
    UiChannel& operator=(const UiChannel&) = delete;

    // Worker: runs fn in the user-interface thread and returns when it has run.
    // False when the channel is closed (fn not run).
    bool call(std::function<void()> fn);
    // Worker: queues fn for the user-interface thread without waiting.
    bool post(std::function<void()> fn);

    // User-interface thread: nothing queued runs any more and every waiting worker goes on.
    void close();

private:
    struct Shared {
        std::mutex mutex;
        bool closed = false;
    };
    bool queue(std::function<void()> fn, bool wait);

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<QObject> receiver_;
};

} // namespace uploader
