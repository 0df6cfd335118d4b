// The link worker's state machine fed whatever the input answers: raw bytes, framed PDUs,
// proper answers to the request in flight with any data, silence, and the user-interface
// side changing the requested sequence, the selection and the payload between cycles. The
// worker must end cleanly when the link fails and keep the exchange record within bounds.
#include "app/link/linkthread.h"
#include "app/link/mbfunc.h"
#include "app/link/mbsharedmemory.h"
#include "platform/message_box.h"
#include "platform/named_objects.h"
#include "tests/fuzz/fuzz_input.h"

#include <vector>

namespace {

constexpr int32_t kStates[] = {0,   4,   6,   8,   10,  12,  14,  16,  20,  32,  34,  35,  36,  38,  40,  48,
                               52,  54,  64,  66,  68,  70,  72,  74,  76,  78,  80,  84,  94,  96,  97,  98,
                               100, 102, 104, 106, 108, 110, 112, 126, 127, 128, 129, 130, 131, 132, 133, 134,
                               135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 146, 148, 160, 161, 162, 163,
                               164, 165, 166, 167, 168, 169, 176, 177, 178, 179, 180, 240};
constexpr int kMaxExchanges = 400;

struct NamedObjects {
    std::shared_ptr<platform::NamedSemaphore> semaphore;
    std::shared_ptr<platform::NamedMutex> mutex;
    NamedObjects()
    {
        platform::setMessageBoxHook([](const QString&, const QString&, platform::MsgIcon, platform::MsgButtons) { return 1; });
        char name[kMbObjectNameSize];
        semaphore = platform::createSemaphore(GetMemorySemaphoreName(name), 1, 1);
        mutex = platform::createMutex(GetMbMutexName(name), false);
    }
};

int32_t pickState(fuzz::Input& in)
{
    return in.flag() ? kStates[in.below(int(std::size(kStates)))] : int32_t(in.dword());
}

void setSelection(fuzz::Input& in)
{
    TMbSelection& s = MbSharedMemory.Selection;
    s.Slot = in.below(16);
    s.Channel = int32_t(in.dword());
    s.InStart = HostToWire(uint16_t(in.word() % 2100));
    s.OutStart = HostToWire(uint16_t(in.word() % 2100));
    s.InCount = HostToWire(uint16_t(in.word() % 130));
    s.OutCount = HostToWire(uint16_t(in.word() % 130));
}

class Worker final : public TLinkThread {
public:
    Worker(fuzz::Input& in, bool tcp, uint8_t addr)
        : TLinkThread(buffer_, answer_, tcp ? 100 : 0, addr, [this](int) { idle(); },
                      {"semaphore", true, "mutex", true}),
          in_(in), tcp_(tcp), addr_(addr)
    {
    }
    ~Worker() override { StopThread(); }

    void Run()
    {
        Resume();
        WaitFor();
    }

private:
    // The worker's pauses take no time; a worker that only idles is told to stop.
    void idle()
    {
        if (++idles_ > 4 * kMaxExchanges)
            Terminate();
    }

    int Transact(int length) override
    {
        if (in_.empty() || ++exchanges_ > kMaxExchanges)
            return -1;
        const size_t at = tcp_ ? 7 : 1;
        fuzz::check(length > int(at) && length <= int(sizeof buffer_), "request fits the transmit buffer");
        const uint8_t fn = buffer_[at];
        const uint16_t start = uint16_t(buffer_[at + 1] << 8 | buffer_[at + 2]);
        const uint16_t count = uint16_t(buffer_[at + 3] << 8 | buffer_[at + 4]);
        std::vector<uint8_t> pdu;
        switch (in_.byte() % 8) {
        case 0: return put(in_.bytes(255), false);
        case 1: return 0;
        case 2: return put(in_.bytes(2), false);
        case 3: return put(in_.bytes(255), true);
        case 4: {
            // The user-interface side between two cycles.
            MbSharedMemory.Target = pickState(in_);
            if (in_.flag())
                MbSharedMemory.State = pickState(in_);
            if (in_.flag())
                setSelection(in_);
            if (in_.flag())
                for (uint8_t& b : MbSharedMemory.Payload)
                    b = in_.byte();
            [[fallthrough]];
        }
        default:
            // A proper answer to the request, with the input's data.
            if (fn == 16) {
                pdu = {16, uint8_t(start >> 8), uint8_t(start), uint8_t(count >> 8), uint8_t(count)};
            } else {
                const size_t bytes = std::min<size_t>(size_t(count) * 2, 250);
                pdu = {fn, uint8_t(bytes)};
                for (size_t k = 0; k < bytes; ++k)
                    pdu.push_back(in_.byte());
            }
            if (in_.byte() == 0xFF)
                pdu[0] |= 0x80;
            return put(pdu, true);
        }
    }

    // The answer in the receive buffer, framed for the request when asked to.
    int put(const std::vector<uint8_t>& bytes, bool framed)
    {
        std::vector<uint8_t> a;
        if (framed && tcp_) {
            const size_t length = bytes.size() + 1;
            a = {buffer_[0], buffer_[1], 0, 0, uint8_t(length >> 8), uint8_t(length), 0xFF};
            a.insert(a.end(), bytes.begin(), bytes.end());
        } else if (framed) {
            a = {addr_};
            a.insert(a.end(), bytes.begin(), bytes.end());
            const uint16_t crc = MbCrc16(a.data(), a.size());
            a.push_back(uint8_t(crc));
            a.push_back(uint8_t(crc >> 8));
        } else {
            a = bytes;
        }
        // What the transports can deliver: 270 bytes over RTU, the buffer over TCP.
        a.resize(std::min<size_t>(a.size(), tcp_ ? sizeof answer_ : 270));
        std::copy(a.begin(), a.end(), answer_);
        return int(a.size());
    }

    void TransportFailed() override {}

    fuzz::Input& in_;
    bool tcp_;
    uint8_t addr_;
    int exchanges_ = 0;
    int idles_ = 0;
    uint8_t buffer_[500] = {};
    uint8_t answer_[500] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NamedObjects objects;
    fuzz::Input in(data, size);
    MbSharedMemory = {};
    const bool tcp = in.flag();
    const uint8_t addr = in.byte();
    MbSharedMemory.State = pickState(in);
    MbSharedMemory.Target = pickState(in);
    setSelection(in);
    {
        Worker worker(in, tcp, addr);
        worker.Run();
    }
    const int32_t errors = MbSharedMemory.ErrorCount;
    fuzz::check((errors >= 0 && errors <= kErrorCountLimit) || errors == kErrorCountDead,
                "the error counter stays within its limit or marks the link dead");
    return 0;
}
