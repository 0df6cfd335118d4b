#include "tests/sim/loader/loader_servers.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zelksim {

namespace {
// Bytes of a request that cannot be framed are dropped after this much silence.
constexpr int kGapMs = 20;
} // namespace

bool LoaderPtyServer::start(std::string* error)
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

void LoaderPtyServer::stop()
{
    stopping_.store(true);
    if (thread_.joinable())
        thread_.join();
    if (slave_ >= 0)
        ::close(std::exchange(slave_, -1));
    if (master_ >= 0)
        ::close(std::exchange(master_, -1));
}

size_t LoaderPtyServer::frameLength(const uint8_t* buf, size_t have)
{
    if (have < 2)
        return 0;
    switch (buf[1]) {
    case 3: return 8;
    case 16: return have < 7 ? 0 : size_t(9 + buf[6]);
    case 0x64: return 8;
    case 14: return 5;
    case 13:
        if (have < 3)
            return 0;
        switch (buf[2] & 0x0F) {
        case 0: return 5;
        case 1: case 2: return 7;
        case 3: return 9;
        case 4: return have < 5 ? 0 : size_t(7 + (buf[3] << 8 | buf[4]));
        default: return 5;
        }
    default:
        return size_t(-1);
    }
}

std::vector<uint8_t> LoaderPtyServer::answer(const uint8_t* frame, size_t size)
{
    if (!loader_.ownsRequest(frame + 1, size - 3))
        return responder_.answerRtu(frame, size).bytes;
    const uint16_t crc = crc16(frame, size - 2);
    if (frame[0] != address_ || frame[size - 2] != uint8_t(crc) || frame[size - 1] != uint8_t(crc >> 8))
        return {};
    const Loader::Answer a = loader_.handle(frame + 1, size - 3, Loader::Framing::Rtu);
    if (a.pdu.empty())
        return {};
    std::vector<uint8_t> reply{address_};
    reply.insert(reply.end(), a.pdu.begin(), a.pdu.end());
    const uint16_t replyCrc = crc16(reply.data(), reply.size());
    reply.push_back(uint8_t(replyCrc));
    reply.push_back(uint8_t(replyCrc >> 8));
    return reply;
}

void LoaderPtyServer::loop()
{
    std::vector<uint8_t> buf;
    while (!stopping_.load()) {
        pollfd p{master_, POLLIN, 0};
        const int r = ::poll(&p, 1, buf.empty() ? 50 : kGapMs);
        if (r < 0 && errno != EINTR)
            break;
        if (r == 0) {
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
            const size_t length = frameLength(buf.data(), buf.size());
            if (length == 0 || length == size_t(-1) || buf.size() < length)
                break;
            const std::vector<uint8_t> reply = answer(buf.data(), length);
            buf.erase(buf.begin(), buf.begin() + long(length));
            if (!reply.empty() && ::write(master_, reply.data(), reply.size()) < 0)
                break;
        }
    }
}

int takeLoaderOption(int& argc, char** argv, uint16_t* port, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--loader") != 0)
            continue;
        int taken = 1;
        *port = kLoaderPort;
        if (i + 1 < argc && argv[i + 1][0] != '-') {
            char* end = nullptr;
            const long value = std::strtol(argv[i + 1], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535) {
                *error = std::string("--loader: not a port: ") + argv[i + 1];
                return -1;
            }
            *port = uint16_t(value);
            taken = 2;
        }
        for (int j = i; j + taken < argc; ++j)
            argv[j] = argv[j + taken];
        argc -= taken;
        return 1;
    }
    return 0;
}

} // namespace zelksim
