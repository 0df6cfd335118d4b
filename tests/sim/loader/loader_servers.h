#pragma once
// Front ends of the simulated loader: Modbus TCP on the loader's own port, and Modbus RTU
// on a pseudo-terminal where the loader's requests and the line's requests share the bus.
#include "tests/sim/loader/loader.h"
#include "tests/sim/responder.h"

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace zelksim {

inline constexpr uint16_t kLoaderPort = 16452;

class LoaderTcpServer {
public:
    explicit LoaderTcpServer(Loader& loader) : loader_(loader) {}
    ~LoaderTcpServer() { stop(); }
    LoaderTcpServer(const LoaderTcpServer&) = delete;
    LoaderTcpServer& operator=(const LoaderTcpServer&) = delete;

    // Binds and listens (port 0 picks a free port). False with the reason in *error.
    bool start(const std::string& address, uint16_t port, std::string* error);
    void stop();
    uint16_t port() const { return port_; }
    // Connections accepted so far, and those the master has closed again.
    int connections() const { return accepted_.load(); }
    int closedByMaster() const { return closed_.load(); }

private:
    void acceptLoop();
    void serve(int fd);

    Loader& loader_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> closed_{0};
    std::thread acceptThread_;
    std::mutex clientsMutex_;
    std::list<std::thread> clientThreads_;
    std::list<int> clientFds_;
};

// The pseudo-terminal front end of zelksim, with the loader's requests added: function 3
// and 16 frames go to the line's responder, the loader's frames to the loader.
class LoaderPtyServer {
public:
    LoaderPtyServer(Responder& responder, Loader& loader, uint8_t address = 1)
        : responder_(responder), loader_(loader), address_(address) {}
    ~LoaderPtyServer() { stop(); }
    LoaderPtyServer(const LoaderPtyServer&) = delete;
    LoaderPtyServer& operator=(const LoaderPtyServer&) = delete;

    bool start(std::string* error);
    void stop();
    const std::string& devicePath() const { return path_; }

private:
    void loop();
    // Bytes the answer to the frame at the start of buf needs in all: 0 while unknown.
    static size_t frameLength(const uint8_t* buf, size_t have);
    std::vector<uint8_t> answer(const uint8_t* frame, size_t size);

    Responder& responder_;
    Loader& loader_;
    uint8_t address_;
    int master_ = -1;
    int slave_ = -1; // kept open so the master side never sees a hang-up
    std::string path_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Takes "--loader [PORT]" out of the command line: 1 when it was there (PORT defaults to
// the loader's port 16452; 0 picks a free port), 0 when not, -1 with *error for a PORT
// that is not a port number.
int takeLoaderOption(int& argc, char** argv, uint16_t* port, std::string* error);

} // namespace zelksim
