#include "tests/sim/pty_server.h"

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
// Bytes of an unknown request are dropped after this much silence.
constexpr int kGapMs = 20;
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
    thread_ = std::thread([this] { loop(); });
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

void PtyServer::loop()
{
    std::vector<uint8_t> buf;
    while (!stopping_.load()) {
        pollfd p{master_, POLLIN, 0};
        const int r = ::poll(&p, 1, buf.empty() ? 50 : kGapMs);
        if (r < 0 && errno != EINTR)
            break;
        if (r == 0) {
            // Silence ends whatever could not be framed.
            buf.clear();
            continue;
        }
        if (r < 0)
            continue;
        uint8_t chunk[512];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        buf.insert(buf.end(), chunk, chunk + n);
        for (;;) {
            const int length = frames_.rtuRequestLength(buf.data(), buf.size());
            if (length <= 0 || buf.size() < static_cast<size_t>(length))
                break;
            const Reply reply = frames_.answerRtu(buf.data(), static_cast<size_t>(length));
            buf.erase(buf.begin(), buf.begin() + length);
            if (reply.bytes.empty())
                continue;
            if (reply.delayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
            // One write per answer, so the bytes follow each other without a gap.
            if (::write(master_, reply.bytes.data(), reply.bytes.size()) < 0)
                break;
        }
    }
}

} // namespace zelksim
