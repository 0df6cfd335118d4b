#pragma once
// A Modbus TCP proxy between one master and the simulator that hands chosen answers on the
// way a device stack that holds back small segments does: late, lagging one request behind,
// split in two, or in one piece with the answer after them; or the way a peer that is no
// block's stack may: a byte at a time, or not at all but behind a flood that does not pause.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace linktest {

enum class AnswerShape {
    Whole,     // handed on as it comes
    Late,      // kept until the master's next request, which comes only once it gave up waiting
    Lagging,   // kept until the master's next request or a short pause, as a delayed
               // acknowledgement releases a held segment: a master that sends at once gets it late
    WithNext,  // kept and handed on in one write with the answer that follows
    Split,     // handed on in two writes, the second after a short pause
    Trickled,  // handed on a byte at a time, each after a short pause
    Flooded,   // kept back, and in its place answers of other transactions sent without pause,
               // whole frames, until the master's next request
    Jammed,    // kept back, and in its place bytes that make no frame sent without pause until
               // the master's next request
};

class AnswerProxy {
public:
    // The pause of Lagging, Split and Trickled.
    static constexpr std::chrono::milliseconds kPause{40};
    // A flood ends by itself after this long, so that a master that waits for it to pause
    // fails its test rather than holding it.
    static constexpr std::chrono::seconds kFloodFor{10};

    // Listens on a free loopback port; the master that connects is passed on to the simulator
    // listening on upstreamPort.
    explicit AnswerProxy(uint16_t upstreamPort);
    ~AnswerProxy();
    AnswerProxy(const AnswerProxy&) = delete;
    AnswerProxy& operator=(const AnswerProxy&) = delete;

    // Zero when the proxy could not listen.
    uint16_t port() const { return port_; }
    // The shapes of the next answers, one each in order; the answers after them come whole.
    void shape(std::vector<AnswerShape> shapes);
    // Every shaped answer has gone to the master.
    bool shaped();

private:
    void run();
    void serve(int master, int upstream);
    // Sends pattern round and round until the master sends again, the proxy stops or
    // kFloodFor has passed; false when the connection failed.
    bool flood(int master, const std::vector<uint8_t>& pattern);
    // Takes the shape of the next answer.
    AnswerShape nextShape();

    const uint16_t upstreamPort_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::deque<AnswerShape> shapes_;
    bool holding_ = false;
    std::thread thread_;
};

} // namespace linktest
