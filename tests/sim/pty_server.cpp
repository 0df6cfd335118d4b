#include "tests/sim/pty_server.h"

#include "tests/sim/device_thread.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zelksim {

namespace {
// The silence that ends a frame whose function does not tell its length.
constexpr int kGapMs = 20;
// A frame whose length is known but which stops short is given up after this much silence;
// a loaded machine may pause a writer in the middle of a frame, a real bus would not.
constexpr int kIncompleteMs = 1000;
// More than any request: bytes that never make a frame are not kept for ever.
constexpr size_t kMaxFrame = 512;
} // namespace

bool PtyServer::start(std::string* error)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    char name[128] = {};
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0
        || ::ptsname_r(master_, name, sizeof name) != 0) {
        *error = std::strerror(errno);
        stop();
        return false;
    }
    path_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0) {
        *error = std::strerror(errno);
        stop();
        return false;
    }
    termios t{};
    ::tcgetattr(slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
    thread_ = std::thread([this] {
        RunAsADevice();
        loop();
    });
    return true;
}

void PtyServer::stop()
{
    stopping_.store(true);
    if (thread_.joinable())
        thread_.join();
    if (slave_ >= 0)
        ::close(std::exchange(slave_, -1));
    if (master_ >= 0)
        ::close(std::exchange(master_, -1));
}

void PtyServer::answer(const uint8_t* frame, size_t size)
{
    Trace& trace = frames_.trace();
    trace.received(frame, size);
    const Reply reply = frames_.answerRtu(frame, size);
    if (reply.bytes.empty())
        return;
    if (reply.hold)
        reply.hold();
    // One write per answer, so the bytes follow each other without a gap.
    if (::write(master_, reply.bytes.data(), reply.bytes.size()) == static_cast<ssize_t>(reply.bytes.size()))
        trace.sent(reply.bytes.data(), reply.bytes.size(), static_cast<bool>(reply.hold));
}

void PtyServer::loop()
{
    std::vector<uint8_t> buf;
    int silentMs = 0;
    while (!stopping_.load()) {
        pollfd p{master_, POLLIN, 0};
        const int r = ::poll(&p, 1, buf.empty() ? 50 : kGapMs);
        if (r < 0 && errno != EINTR)
            break;
        if (r == 0 && !buf.empty()) {
            // Silence: it ends a frame that its function does not delimit, and in the end
            // also one that stopped short.
            silentMs += kGapMs;
            const int length = frames_.rtuRequestLength(buf.data(), buf.size());
            if (length < 0 || buf.size() < 2)
                answer(buf.data(), buf.size());
            else if (silentMs >= kIncompleteMs)
                frames_.trace().dropped("incomplete frame", buf.data(), buf.size());
            else
                continue;
            buf.clear();
            continue;
        }
        if (r <= 0)
            continue;
        uint8_t chunk[512];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        silentMs = 0;
        buf.insert(buf.end(), chunk, chunk + n);
        for (;;) {
            const int length = frames_.rtuRequestLength(buf.data(), buf.size());
            if (length <= 0 || buf.size() < static_cast<size_t>(length))
                break;
            answer(buf.data(), static_cast<size_t>(length));
            buf.erase(buf.begin(), buf.begin() + length);
        }
        if (buf.size() > kMaxFrame) {
            frames_.trace().dropped("no frame", buf.data(), buf.size());
            buf.clear();
        }
    }
}

} // namespace zelksim
