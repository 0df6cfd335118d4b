// The link's Modbus codec: a request of the worker's kinds, then an answer (well framed for
// the request, or any bytes), checked into destinations of their exact size. A good answer
// copies no more than was asked for or fits, touches nothing beyond what it copies, and the
// error counter stays within its limit.
#include "app/link/mbfunc.h"
#include "app/link/mbsharedmemory.h"
#include "platform/message_box.h"
#include "platform/named_objects.h"
#include "tests/fuzz/fuzz_input.h"

#include <memory>
#include <vector>

namespace {

constexpr uint8_t kCanary = 0xA5;

std::shared_ptr<platform::NamedSemaphore> semaphore()
{
    static std::shared_ptr<platform::NamedSemaphore> s = [] {
        platform::setMessageBoxHook([](const QString&, const QString&, platform::MsgIcon, platform::MsgButtons) { return 1; });
        char name[kMbObjectNameSize];
        return platform::createSemaphore(GetMemorySemaphoreName(name), 1, 1);
    }();
    return s;
}

// An answer to the request in tx: the harness frames the PDU the input gives, or the input
// gives every byte.
std::vector<uint8_t> answer(fuzz::Input& in, const MbFunc& f, const uint8_t* tx)
{
    const uint8_t how = in.byte();
    std::vector<uint8_t> pdu = in.bytes(260);
    if (how % 4 == 0)
        return pdu;
    std::vector<uint8_t> a;
    if (f.Tcp) {
        const size_t length = pdu.size() + 1 + (how % 4 == 3 ? in.byte() % 3 : 0);
        a = {tx[0], tx[1], 0, 0, uint8_t(length >> 8), uint8_t(length), 0xFF};
        a.insert(a.end(), pdu.begin(), pdu.end());
    } else {
        a = {how % 4 == 3 ? in.byte() : f.Addr};
        a.insert(a.end(), pdu.begin(), pdu.end());
        const uint16_t crc = MbCrc16(a.data(), a.size());
        a.push_back(uint8_t(crc));
        a.push_back(uint8_t(crc >> 8));
    }
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    MbSharedMemory = {};
    const bool tcp = in.flag();
    const size_t txSize = tcp ? 500 : 300;
    std::vector<uint8_t> tx(txSize);
    MbFunc f;
    f.Init(tx.data(), nullptr, tcp ? 100 : 0, in.byte(), semaphore());
    f.TransId = in.word();

    // Over RTU a good answer right after a failed exchange may be the failed request's own, come
    // late: it leaves the failures as they were, and the next good answer clears them.
    bool answeredBefore = true;
    for (int round = 0; round < 16 && !in.empty(); ++round) {
        const int kind = in.below(7);
        uint16_t start = 0, count = 0;
        int length = 0;
        switch (kind) {
        case 0: length = f.ReqLineStatus(); break;
        case 1: length = f.ReqSlotState(); break;
        case 2: length = f.ReqRead0881(); break;
        case 3: length = f.ReqServiceMode(); break;
        case 4: length = f.ReqHeartbeat(); break;
        case 5:
            start = in.word();
            count = uint16_t(in.word() % 126);  // the reads a worker makes stay below 126 registers
            length = f.BuildRead(start, count);
            break;
        default: {
            start = in.word();
            count = uint16_t(1 + in.byte() % 2);
            const uint16_t words[2] = {in.word(), in.word()};
            length = f.BuildWrite(start, count, words);
            break;
        }
        }
        fuzz::check(length > 0 && size_t(length) <= txSize, "request fits the transmit buffer");

        // Short and empty answers too: the checks refuse them without reading past them.
        std::vector<uint8_t> rx = answer(in, f, tx.data());
        f.Rx = rx.data();
        const int n = int(rx.size());
        const int32_t errorsBefore = MbSharedMemory.ErrorCount;

        bool ok = false;
        size_t room = 0;
        std::vector<uint8_t> dest;
        switch (kind) {
        case 0:
            ok = f.CheckLineStatus(n);
            room = sizeof MbSharedMemory.LineStatus;
            break;
        case 1:
            ok = f.CheckSlotState(n);
            room = sizeof MbSharedMemory.SlotState;
            break;
        case 2: {
            uint16_t word = 0;
            ok = f.CheckRead0881(&word, n);
            room = sizeof word;
            break;
        }
        case 3:
            ok = f.CheckServiceMode(n);
            room = sizeof(uint16_t);
            break;
        case 4: ok = f.CheckHeartbeat(n); break;
        case 5:
            dest.assign(in.byte(), kCanary);
            ok = f.CheckRead(dest.empty() ? nullptr : dest.data(), dest.size(), n);
            room = dest.size();
            fuzz::check(f.CopiedBytes() <= size_t(count) * 2, "a read copies no more than was asked for");
            for (size_t k = f.CopiedBytes(); k < dest.size(); ++k)
                fuzz::check(dest[k] == kCanary, "nothing beyond the copied bytes is touched");
            break;
        default: ok = f.CheckWrite(start, count, n); break;
        }
        if (kind < 6)
            fuzz::check(f.CopiedBytes() <= room, "a read copies no more than its destination holds");
        fuzz::check(!f.SemaphoreFailed(), "the semaphore is always there");
        if (ok)
            fuzz::check(MbSharedMemory.ErrorCount == 0 ||
                            (!tcp && !answeredBefore && MbSharedMemory.ErrorCount == errorsBefore),
                        "a good answer clears the error counter, over RTU unless the exchange before failed");
        else
            fuzz::check(MbSharedMemory.ErrorCount == std::min(errorsBefore + 1, kErrorCountLimit) || kind == 3,
                        "a bad answer counts once");
        fuzz::check(MbSharedMemory.ErrorCount >= 0 && MbSharedMemory.ErrorCount <= kErrorCountLimit,
                    "the error counter stays within its limit");
        answeredBefore = f.Answered();
        if (in.flag())
            MbSharedMemory.ErrorCount = kErrorCountLimit - 1;
    }
    return 0;
}
