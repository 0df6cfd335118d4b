#pragma once
// One Modbus RTU exchange on a serial port: purge, write the request, read the answer
// byte by byte. The end of a frame is a silence of one time unit; after a failed exchange the
// line is let fall quiet before the next request.
#include <atomic>
#include <cstdint>

namespace platform { class SerialPort; }

class ComTransport {
public:
    static constexpr int kMaxAnswer = 270;

    // timeUnit: t in ms; the first byte may take 4t, every later one t.
    ComTransport(platform::SerialPort& port, int32_t timeUnit) : Port(port), TimeUnit(timeUnit) {}

    // Answer length in rx (room for kMaxAnswer bytes), 0 when nothing came, -1 when the
    // request could not be written. stop ends the read early.
    int Transact(const uint8_t* tx, int length, uint8_t* rx, const std::atomic<bool>& stop);
    // Told after each exchange whether its answer passed its check. After one that did not, the
    // line is let fall quiet before the next request; stop ends that wait within t.
    void Judged(bool answered, const std::atomic<bool>& stop);
    int32_t TimeUnitMs() const { return TimeUnit; }

private:
    void Settle(int32_t quietUnits, const std::atomic<bool>& stop);

    platform::SerialPort& Port;
    int32_t TimeUnit;
    bool Failed = false;     // the last exchange failed
    bool Recovered = false;  // the last exchange passed right after a failed one
};
