#pragma once
// The leading block's loader as the uploader plug-ins program it: block-type register,
// Modbus RTU parameters, loader mode, and the programming requests of functions 13 and 14
// (begin, access word, erase, end address, data, poll, resume, bank change). Busy answers
// come now and then; a complete upload puts the image's line status into the line.
#include "tests/sim/line.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace zelksim {

// The loader's TCP port in the product.
inline constexpr uint16_t kLoaderPort = 16452;

class Loader {
public:
    struct Knobs {
        bool wrongType = false;     // the block-type register reads one more than the line's type
        bool refuseAccess = false;  // the access step is answered with an exception
        int dropDataReply = 0;      // the reply to this data block (1 = first) is not sent
        int closeAtDataBlock = 0;   // TCP: the connection closes at this data block
        int busyEvery = 5;          // every n-th data block is answered busy (0 = never)
    };
    struct Answer {
        std::vector<uint8_t> pdu; // empty: no answer
        bool close = false;
    };

    // The front end a request came through: the loader takes data blocks of at most 64
    // bytes over RTU and 128 over TCP, and the empty block (a poll) over TCP only.
    enum class Framing { Rtu, Tcp };

    explicit Loader(Line& line);

    // The answer to one request PDU (function code first): the loader's own requests here,
    // everything else from the line.
    Answer handle(const uint8_t* pdu, size_t size, Framing framing);

    // Whether the loader rather than the line answers this request.
    bool ownsRequest(const uint8_t* pdu, size_t size) const;

    void setKnobs(const Knobs& knobs);
    // Wire addresses bank * 65536 + offset of the bytes written by the last upload.
    std::vector<uint8_t> bytes(uint32_t from, size_t count) const;
    // Bank changes asked for by the master.
    int bankChanges() const;
    // Uploads completed (every byte up to the end address written).
    int completed() const;
    // The Modbus RTU parameters last written (function 0x64): address, RS-485, RS-232 speed.
    std::vector<uint8_t> rtuParameters() const;

private:
    Answer program(const uint8_t* pdu, size_t size, Framing framing);
    Answer loaderCommand(const uint8_t* pdu, size_t size);
    Answer data(uint8_t sub, const uint8_t* bytes, size_t count, Framing framing);
    void applyImage();

    Line& line_;
    mutable std::mutex mutex_;
    Knobs knobs_;
    std::vector<uint8_t> memory_;   // 3 banks of 64 KiB
    uint32_t end_ = 0;
    uint32_t pos_ = 0;
    // The programming steps in their order: begun, access given, erased, end address known.
    bool begun_ = false;
    bool accessGiven_ = false;
    bool erased_ = false;
    bool endGiven_ = false;
    int dataBlocks_ = 0;
    int pollsSinceBusy_ = 0;
    int completed_ = 0;
    int bankChanges_ = 0;
    std::vector<uint8_t> rtuParameters_;
};

} // namespace zelksim
