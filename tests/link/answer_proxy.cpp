/*
 * Runs a loopback TCP proxy for tests that sits between one Modbus TCP master and an upstream
 * server. It relays each request frame unchanged and delivers each answer in the shape queued by
 * shape(). The constructor binds a free loopback port and starts a thread whose run() accepts one
 * master, connects upstream and hands both sockets to serve(). Answers can be sent whole, split,
 * trickled, replaced by a flood, held back until the next request or a pause, or joined to the
 * next answer. shapes_ and holding_ are shared with the test thread under mutex_, and stopping_
 * ends the proxy's polling waits.
 */
#include "tests/link/answer_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace linktest {
namespace {

using Clock = std::chrono::steady_clock;

// A deadline that never passes: a wait with it ends only on input, failure or stop.
constexpr Clock::time_point kNever = Clock::time_point::max();
// Bytes of a split answer in its first write: the rest of the header comes with the second.
constexpr size_t kSplitAt = 4;
// Bytes up to and including the length field of a Modbus TCP frame.
constexpr size_t kPrefix = 6;
// A flood is sent from a buffer of about this size, whole frames only.
constexpr size_t kFloodBuffer = 64 * 1024;

// 1 when fd has input, 0 once until has passed, -1 when stopping or on failure; the wait is
// cut in slices so that a stop is seen soon.
int waitReadable(int fd, Clock::time_point until, const std::atomic<bool>& stopping)
{
    constexpr auto kSlice = std::chrono::milliseconds(20);
    while (!stopping.load()) {
        const auto now = Clock::now();
        if (now >= until)
            return 0;
        // Time left is rounded up, so 0.3 ms left polls for 1 ms rather than 0 and the loop does
        // not spin just before the deadline. A 45 ms wait runs as slices of 20, 20 and 5.
        const auto left = until == kNever ? kSlice : std::chrono::ceil<std::chrono::milliseconds>(until - now);
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min(left, kSlice).count()));
        if (r > 0)
            return 1;
        if (r < 0 && errno != EINTR)
            return -1;
    }
    return -1;
}

bool readAll(int fd, uint8_t* buf, size_t size, const std::atomic<bool>& stopping)
{
    // Waits before every recv so that a stop is noticed while the peer is silent. A recv of 0
    // (peer closed) or an error yields false and leaves buf partly filled.
    for (size_t have = 0; have < size;) {
        if (waitReadable(fd, kNever, stopping) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buf + have, size - have, 0);
        if (n <= 0)
            return false;
        have += static_cast<size_t>(n);
    }
    return true;
}

// One whole frame by its length field; empty at the end of the connection.
std::vector<uint8_t> readFrame(int fd, const std::atomic<bool>& stopping)
{
    std::vector<uint8_t> frame(kPrefix);
    if (!readAll(fd, frame.data(), kPrefix, stopping))
        return {};
    // Bytes 4 and 5 are the big-endian count of bytes after the length field. A header ending 00
    // 06 gives a 12-byte frame, and a count of 0 leaves just the 6-byte prefix.
    frame.resize(kPrefix + static_cast<size_t>((frame[4] << 8) | frame[5]));
    if (!readAll(fd, frame.data() + kPrefix, frame.size() - kPrefix, stopping))
        return {};
    return frame;
}

bool sendAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool sendAll(int fd, const std::vector<uint8_t>& bytes)
{
    return sendAll(fd, bytes.data(), bytes.size());
}

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Each write leaves at once: the shapes are the proxy's, not the system's.
void noDelay(int fd)
{
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

} // namespace

AnswerProxy::AnswerProxy(uint16_t upstreamPort) : upstreamPort_(upstreamPort)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system pick a free port, read back into port_ by getsockname. On any failure
    // no thread starts, and the destructor closes the socket if one was made.
    sockaddr_in a = loopback(0);
    socklen_t size = sizeof a;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::listen(listenFd_, 1) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

AnswerProxy::~AnswerProxy()
{
    // The flag ends the thread's waits within one poll slice, so join returns even if no master
    // ever connected.
    stopping_.store(true);
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

void AnswerProxy::shape(std::vector<AnswerShape> shapes)
{
    std::lock_guard lock(mutex_);
    shapes_.assign(shapes.begin(), shapes.end());
}

bool AnswerProxy::shaped()
{
    std::lock_guard lock(mutex_);
    // holding_ stays true from when nextShape hands out a queued shape until its answer is
    // delivered, so an empty queue alone does not mean the last shape has played out.
    return shapes_.empty() && !holding_;
}

AnswerShape AnswerProxy::nextShape()
{
    std::lock_guard lock(mutex_);
    // With nothing queued, answers pass whole and holding_ is left unchanged.
    if (shapes_.empty())
        return AnswerShape::Whole;
    const AnswerShape s = shapes_.front();
    shapes_.pop_front();
    holding_ = true;
    return s;
}

void AnswerProxy::run()
{
    // Only one master is ever accepted. When serve returns, both connections close and the thread
    // ends.
    if (waitReadable(listenFd_, kNever, stopping_) <= 0)
        return;
    const int master = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (master < 0)
        return;
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = loopback(upstreamPort_);
    if (upstream >= 0 && ::connect(upstream, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
        noDelay(master);
        noDelay(upstream);
        serve(master, upstream);
    }
    if (upstream >= 0)
        ::close(upstream);
    ::close(master);
}

void AnswerProxy::serve(int master, int upstream)
{
    // The held answer, its shape, and when a Lagging answer is due; releaseAt is kNever otherwise.
    std::vector<uint8_t> kept;
    AnswerShape keptAs = AnswerShape::Whole;
    Clock::time_point releaseAt = kNever;
    // Sends the held answer, resets the held state and clears holding_, returning whether the send
    // succeeded.
    const auto handOnKept = [&] {
        const bool sent = sendAll(master, kept);
        kept.clear();
        keptAs = AnswerShape::Whole;
        releaseAt = kNever;
        std::lock_guard lock(mutex_);
        holding_ = false;
        return sent;
    };
    for (;;) {
        // Only a Lagging answer sets a finite releaseAt, so ready == 0 means its pause ran out
        // with no new request.
        const int ready = waitReadable(master, releaseAt, stopping_);
        if (ready < 0)
            return;
        if (ready == 0) {
            if (!handOnKept())
                return;
            continue;
        }
        const std::vector<uint8_t> request = readFrame(master, stopping_);
        if (request.empty())
            return;
        // A held Late or Lagging answer must reach the master before the next request is relayed,
        // so it arrives just ahead of that request's answer.
        if ((keptAs == AnswerShape::Late || keptAs == AnswerShape::Lagging) && !handOnKept())
            return;
        if (!sendAll(upstream, request))
            return;
        std::vector<uint8_t> answer = readFrame(upstream, stopping_);
        if (answer.empty())
            return;
        // A WithNext answer goes out in the same writes as the following answer, the two frames in
        // order.
        if (keptAs == AnswerShape::WithNext) {
            answer.insert(answer.begin(), kept.begin(), kept.end());
            kept.clear();
        }
        const AnswerShape shape = nextShape();
        // Flooded and Jammed drop the real answer and fill the connection instead, until kFloodFor
        // passes or the master writes or hangs up.
        if (shape == AnswerShape::Flooded || shape == AnswerShape::Jammed) {
            // The answer's own transaction id turned over stands for other transactions'.
            std::vector<uint8_t> other = answer;
            other[0] ^= 0xFF;
            other[1] ^= 0xFF;
            if (!flood(master, shape == AnswerShape::Flooded ? other : std::vector<uint8_t>{0xFF}))
                return;
            std::lock_guard lock(mutex_);
            holding_ = false;
            keptAs = AnswerShape::Whole;
            continue;
        }
        // A 12-byte answer goes out as one write when Whole, as 4 then 8 bytes when Split, and as
        // 12 one-byte writes when Trickled, with kPause before every write after the first.
        if (shape == AnswerShape::Whole || shape == AnswerShape::Split || shape == AnswerShape::Trickled) {
            for (size_t at = 0; at < answer.size();) {
                const size_t piece = shape == AnswerShape::Trickled          ? 1
                                     : shape == AnswerShape::Split && at == 0 ? kSplitAt
                                                                              : answer.size() - at;
                if (at > 0)
                    std::this_thread::sleep_for(kPause);
                if (!sendAll(master, answer.data() + at, piece))
                    return;
                at += piece;
            }
            std::lock_guard lock(mutex_);
            holding_ = false;
            keptAs = AnswerShape::Whole;
            continue;
        }
        // Late, Lagging and WithNext keep the answer, and holding_ stays true until it is sent.
        kept = std::move(answer);
        keptAs = shape;
        releaseAt = shape == AnswerShape::Lagging ? Clock::now() + kPause : kNever;
    }
}

bool AnswerProxy::flood(int master, const std::vector<uint8_t>& pattern)
{
    std::vector<uint8_t> bytes;
    // The buffer holds only whole copies of the pattern: a 12-byte frame gives 5461 copies, 65532
    // bytes.
    while (bytes.size() + pattern.size() <= kFloodBuffer)
        bytes.insert(bytes.end(), pattern.begin(), pattern.end());
    size_t at = 0;  // where the next send starts in bytes, so that the frames stay whole
    const auto until = Clock::now() + kFloodFor;
    while (!stopping_.load() && Clock::now() < until) {
        // No wait: the next bytes leave the moment the master makes room for them.
        pollfd p{master, POLLIN | POLLOUT, 0};
        if (::poll(&p, 1, 0) < 0 && errno != EINTR)
            return false;
        // The master's next request, or the end of the connection, is the loop's to read.
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            return true;
        // No room yet: loop at once and re-check the deadline and the stop flag.
        if ((p.revents & POLLOUT) == 0)
            continue;
        // MSG_DONTWAIT makes a full send buffer return EAGAIN instead of blocking past the
        // deadline.
        const ssize_t n = ::send(master, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            at = (at + static_cast<size_t>(n)) % bytes.size();
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
    }
    return true;
}

} // namespace linktest
