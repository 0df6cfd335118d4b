#pragma once
// The channel drivers poll the link worker in the user-interface thread without turning the
// event loop, as designed: one step may hold the window for as long as its deadline, seconds on
// a silent line. Whether a poll runs now can be asked from any thread, so that a watchdog of the
// window tells such a poll from a window that stopped answering.
namespace service {

// True while a TDriverPoll lives.
bool DriverPolling();

// Marks a poll of the worker for as long as it lives; polls may nest.
class TDriverPoll {
public:
    TDriverPoll();
    ~TDriverPoll();
    TDriverPoll(const TDriverPoll&) = delete;
    TDriverPoll& operator=(const TDriverPoll&) = delete;
};

} // namespace service
