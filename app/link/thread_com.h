#pragma once
// Link worker over Modbus RTU on the serial port ComHandle, which the main window opens,
// configures and closes.
#include "app/link/comtransport.h"
#include "app/link/linkthread.h"

class Tthread_com final : public TLinkThread {
public:
    // Runs at once. timeUnit: the time unit t in ms of the port's speed; owed: what the link
    // owes its line's blocks, kept with the program (may be none).
    Tthread_com(uint8_t rtuAddr, int32_t timeUnit, SleepFunction sleep = {}, std::shared_ptr<TOwedLine> owed = {});
    ~Tthread_com() override;

    static constexpr int kBufferSize = 300;

    int32_t TimeUnit() const { return Transport.TimeUnitMs(); }

private:
    int Transact(int length) override;
    void TransportFailed() override;
    void ExchangeJudged(bool answered) override;

    uint8_t TxBuf[kBufferSize] = {};
    uint8_t RxBuf[kBufferSize] = {};
    ComTransport Transport;
};
