#pragma once
// The TCP programming link: Modbus TCP to the leading block's loader, unit 0xFF.
#include <string>

#include "platform/tcp_client.h"
#include "uploader/block_transport.h"

namespace uploader {

inline constexpr uint16_t kLoaderTcpPort = 16452;
inline constexpr int kLoaderConnectTimeoutMs = 3000;

class TcpLink final : public BlockTransport {
public:
    explicit TcpLink(uint16_t port = kLoaderTcpPort, int connectTimeoutMs = kLoaderConnectTimeoutMs)
        : port_(port), connectTimeoutMs_(connectTimeoutMs) {}

    LinkKind kind() const override { return LinkKind::Tcp; }
    int32_t open(const TUploadParams& params, const std::atomic<bool>& abort) override;
    int32_t exchange(const std::vector<uint8_t>& pdu, BlockReply& reply) override;
    int32_t wait(int milliseconds, bool reconnect) override;
    void pause() override;
    void close() override { client_.close(); }

private:
    int32_t connect();

    const uint16_t port_;
    const int connectTimeoutMs_;
    platform::TcpClient client_;
    std::string host_;
    uint16_t transaction_ = 0; // runs on from one upload to the next
    const std::atomic<bool>* abort_ = nullptr;
};

} // namespace uploader
