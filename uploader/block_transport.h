#pragma once
// The link the block-programming engine talks through: the plug-ins' own RTU and TCP
// links, or a script in the tests.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "uploader/upload_params.h"

namespace uploader {

// The engine's reply rules differ between the two framings.
enum class LinkKind { Rtu, Tcp };

struct BlockReply {
    size_t received = 0;      // bytes that came back on the wire; 0 = no reply
    bool crcGood = false;     // RTU: the frame's CRC verdict; TCP: true once the header passed
    std::vector<uint8_t> pdu; // the reply PDU (function code on), empty when too short
};

class BlockTransport {
public:
    virtual ~BlockTransport() = default;
    virtual LinkKind kind() const = 0;
    // Opens the link for one run; 0 or the run's result code. The links look at abort
    // before writing and before reading.
    virtual int32_t open(const TUploadParams& params, const std::atomic<bool>& abort) = 0;
    // Sends one request PDU and collects the reply (possibly none): 0, or the run's result
    // code when the link failed (998 when the failure has no code of its own).
    virtual int32_t exchange(const std::vector<uint8_t>& pdu, BlockReply& reply) = 0;
    // Waits while the block works; with reconnect the link is dropped for the wait and made
    // again afterwards. 0 or the run's result code. Cut short when the run is stopped.
    virtual int32_t wait(int milliseconds, bool reconnect) = 0;
    // The breather between two rounds of the engine's loop.
    virtual void pause() {}
    virtual void close() = 0;
};

} // namespace uploader
