#pragma once
// Modbus TCP front end of the simulator: a listening socket and one thread per connection.
#include "tests/sim/frames.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace zelksim {

class TcpServer {
public:
    explicit TcpServer(TcpFrames& frames) : frames_(frames) {}
    ~TcpServer() { stop(); }
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Binds and listens (port 0 picks a free port). False with the reason in *error.
    bool start(const std::string& address, uint16_t port, std::string* error);
    void stop();
    uint16_t port() const { return port_; }
    // Connections accepted so far, and those the master has closed again.
    int connections() const { return accepted_.load(); }
    int closedByMaster() const { return closed_.load(); }

private:
    void acceptLoop();
    void serve(int fd, const std::string& peer);

    TcpFrames& frames_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> closed_{0};
    std::thread acceptThread_;
    std::mutex clientsMutex_;
    std::list<std::thread> clientThreads_;
};

} // namespace zelksim
