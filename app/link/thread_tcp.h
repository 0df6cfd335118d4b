#pragma once
// Link worker over Modbus TCP on its own connection to the leading block.
#include "app/link/linkthread.h"
#include "app/link/tcptransport.h"

#include <atomic>

class Tthread_tcp final : public TLinkThread {
public:
    static constexpr uint16_t kModbusPort = 502;
    static constexpr int kBufferSize = 500;
    // The reply timeout the main window gives its worker, ms.
    static constexpr int32_t kReplyTimeout = 1500;

    // Created suspended: Connect, then Resume. replyTimeout in ms; owed: what the link owes its
    // line's blocks, kept with the program (may be none).
    Tthread_tcp(const char* ipAddr, int32_t replyTimeout, uint16_t port = kModbusPort,
                SleepFunction sleep = {}, std::shared_ptr<TOwedLine> owed = {});
    ~Tthread_tcp() override;

    bool Connect();
    bool Disconnect();
    // Set once Execute has returned.
    bool Finished() const { return FinishedFlag.load() != 0; }

private:
    int Transact(int length) override;
    void TransportFailed() override;
    void ExecuteEnded() override { FinishedFlag.store(1); }

    char IpAddr[20] = {};
    uint16_t Port;
    TcpTransport Socket;
    std::atomic<uint8_t> FinishedFlag{0};
    uint8_t TcpTxBuf[kBufferSize] = {};
    uint8_t TcpRxBuf[kBufferSize] = {};
};
