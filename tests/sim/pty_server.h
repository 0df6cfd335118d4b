#pragma once
// Modbus RTU front end of the simulator on a pseudo-terminal: the master opens devicePath().
#include "tests/sim/frames.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace zelksim {

class PtyServer {
public:
    explicit PtyServer(RtuFrames& frames) : frames_(frames) {}
    ~PtyServer() { stop(); }
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    bool start(std::string* error);
    void stop();
    const std::string& devicePath() const { return path_; }

private:
    void loop();
    void answer(const uint8_t* frame, size_t size);

    RtuFrames& frames_;
    int master_ = -1;
    int slave_ = -1;  // kept open so the master side never sees a hang-up
    std::string path_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace zelksim
