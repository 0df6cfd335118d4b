#pragma once
// The RTU programming link: the COM port of the form, 8 data bits, no parity, two stop bits.
#include "platform/serial_port.h"
#include "uploader/block_transport.h"

namespace uploader {

class RtuLink final : public BlockTransport {
public:
    LinkKind kind() const override { return LinkKind::Rtu; }
    int32_t open(const TUploadParams& params, const std::atomic<bool>& abort) override;
    int32_t exchange(const std::vector<uint8_t>& pdu, BlockReply& reply) override;
    int32_t wait(int milliseconds, bool reconnect) override;
    void close() override { port_.close(); }

    // Speed codes 0..9 of the link settings; any other code is 38400 baud.
    static int baudRate(int32_t baudCode);

private:
    platform::SerialPort port_;
    uint8_t address_ = 0;
    const std::atomic<bool>* abort_ = nullptr;
};

} // namespace uploader
