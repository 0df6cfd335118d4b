#pragma once
// What crosses the simulator's wire: with --trace every frame received and sent, every frame
// dropped and every connection closed, one line each with its time of day. The answers sent
// late are also counted, so that a test can wait until one has really left.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace zelksim {

class Trace {
public:
    void setOutput(std::FILE* out);

    void received(const uint8_t* data, size_t size) { frame("rx", data, size); }
    // An answer has left; late: it was held back on purpose.
    void sent(const uint8_t* data, size_t size, bool late);
    void dropped(const std::string& why, const uint8_t* data, size_t size);
    void closed(const std::string& why);

    size_t lateAnswersSent() const;
    // Waits until `total` late answers have left since the start; false after timeoutMs.
    bool waitForLateAnswers(size_t total, int timeoutMs = 20000) const;

private:
    void frame(const std::string& what, const uint8_t* data, size_t size);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::FILE* out_ = nullptr;
    size_t lateAnswers_ = 0;
};

} // namespace zelksim
