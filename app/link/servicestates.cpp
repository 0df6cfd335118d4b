// The channel-service sequences: one block is switched into calibration or parameter
// mode through command words at its output area, which it echoes in input registers
// I+6 and I+7; coefficients are written one word per pass.
#include "app/link/cardcommands.h"
#include "app/link/linkthread.h"
#include "app/link/owed_line.h"
#include "platform/named_objects.h"

#include <algorithm>
#include <cstring>

namespace {
// Indices into the answer buffer; EchoCheck needs more than seven registers read before it looks
// at them.
constexpr int kEchoFirst = 6;
constexpr int kEchoSecond = 7;
constexpr int kKan3Service = 8;   // KAN-3 service output O+8 and service input I+8
constexpr int kKan3SetPoint = 7;  // KAN-3 set-point output O+7
constexpr int kShortPause = 10;
constexpr int kEnterPause = 500;
constexpr int kPairPause = 100;
constexpr int kSelectPause = 1500;
constexpr int kLeavePause = 200;
constexpr int kKan3Pause = 700;
constexpr int kKan3EndPause = 500;
} // namespace

// The word is left in wire order; PayloadPair converts it with WireToHost.
uint16_t TLinkThread::PayloadWord(int index) const
{
    uint16_t w;
    std::memcpy(&w, In.Payload + 2 * index, sizeof w);
    return w;
}

// Both words are remembered in host order so DoubleEcho can compare them with the block's echo.
// The builder's return passes through as BuildServiceRequest's result.
int TLinkThread::Pair(uint16_t first, uint16_t second)
{
    PairFirst = first;
    PairSecond = second;
    const uint16_t data[2] = {HostToWire(first), HostToWire(second)};
    return Func->BuildWrite2(In.OutStart, data);
}

// The index wraps at 16, so WriteIndex 17 sends payload word 1. In state 102 the second word is
// WriteIndex * 256 + ch8: index 3 on channel 5 gives 0x0305.
int TLinkThread::PayloadPair(uint16_t second)
{
    const uint16_t wire = PayloadWord(WriteIndex % 16);
    return Pair(WireToHost(wire), second);
}

// One register at O+8; kan3Single checks the answer at the same address.
int TLinkThread::Single(uint16_t value)
{
    const uint16_t wire = HostToWire(value);
    return Func->BuildWrite(static_cast<uint16_t>(In.OutStart + kKan3Service), 1, &wire);
}

// States that share a request differ only in what ServiceAnswer does next. A state not listed
// builds nothing and returns 0.
int TLinkThread::BuildServiceRequest(int32_t s)
{
    MbFunc& f = *Func;
    // Channel 0x123 gives ch4 3 and ch8 0x23.
    const int ch4 = In.Channel & 0x0F;
    const int ch8 = In.Channel & 0xFF;
    switch (s) {
    case 64: case 160: case 176: return Pair(CmdEnter1, CmdEnter2);
    case 66: case 161: case 177: return Pair(CmdEnter3, CmdEnter4);
    case 146: case 163: return Pair(CmdSelect, CodeWord(SelClbr, ch4));
    case 179: return Pair(CmdSelect, CodeWord(SelParam, ch4));
    case 70: case 108: return Pair(CmdChannel, static_cast<uint16_t>(ch4));
    case 166: case 167: return Pair(CmdRange, static_cast<uint16_t>(ch8));
    case 80: return Pair(0, CmdLeave);
    case 98: return PayloadPair(CodeWord(CmdStore, 0));
    case 102: return PayloadPair(static_cast<uint16_t>(WriteIndex * 256 + ch8));
    case 68: case 162: case 178: case 148: case 72: case 164: case 180: case 165: case 168:
    case 100: case 104: case 110:
    case 76: case 78: case 169: case 127: case 131: case 134: case 135:
        return f.BuildRead(In.InStart, In.InCount);
    // The write range is taken from the payload before the first word goes out, and the request
    // itself is a heartbeat. Because state 98 runs before the bound is checked, at least one word
    // is written even when the start is not below the end.
    case 96: case 97: {
        uint16_t end, start;
        std::memcpy(&end, In.Payload + 40, sizeof end);
        std::memcpy(&start, In.Payload + 42, sizeof start);
        WriteEnd = end;
        WriteIndex = start;
        return f.ReqHeartbeat();
    }
    case 74: case 84: case 106: case 112: case 132: case 144: return f.ReqHeartbeat();
    case 126: return Single(CmdSelect);
    case 128: return Single(CmdEnter2);
    case 129: return Single(CmdEnter4);
    case 130: return Single(CodeWord(SelClbr, ch4));
    case 133: return Single(static_cast<uint16_t>(ch4));
    case 138: case 141: return Single(CodeWord(CmdStore, ch4));
    case 139: return Single(CodeWord(CmdSwitch, ch4));
    case 142: return Single(CodeWord(CmdFinish, ch4));
    case 143: return Single(CmdLeave);
    case 136:
        // Kept before it goes out: what a cut calibration may have left in the output.
        if (Owed)
            Owed->Drove(In.Slot, WireToHost(In.OutImage7));
        // OutImage7 goes out as stored; Drove receives its host-order value.
        return f.BuildWrite(static_cast<uint16_t>(In.OutStart + kKan3SetPoint), 1, &In.OutImage7);
    case 137: return f.BuildWrite(In.OutStart, 4, In.Payload);
    case 140: return f.BuildWrite(In.OutStart, 6, In.Payload + 8);
    default: return 0;
    }
}

// AnswerRegs counts whole registers copied and is 0 after a failed read, so EchoCheck cannot index
// words left over from an earlier answer.
bool TLinkThread::ReadIntoBuffer(int n)
{
    const bool ok = Func->CheckRead(AnswerBuf, sizeof AnswerBuf, n);
    AnswerRegs = ok ? Func->CopiedBytes() / sizeof(uint16_t) : 0;
    return ok;
}

// Only I+7 is compared here; an answer of seven registers or fewer fails.
bool TLinkThread::EchoCheck(int n, uint16_t second)
{
    return ReadIntoBuffer(n) && AnswerRegs > kEchoSecond && WireToHost(AnswerBuf[kEchoSecond]) == second;
}

// Both I+6 and I+7 must match the pair most recently sent through Pair.
bool TLinkThread::DoubleEcho(int n)
{
    return EchoCheck(n, PairSecond) && WireToHost(AnswerBuf[kEchoFirst]) == PairFirst;
}

// The count is the smallest of registers read, room left in the shared block from InStart, and
// InCount. InStart two below kMbRegCount with ten registers read copies two; an InStart past the
// end copies nothing. The return is false only when Lock fails.
bool TLinkThread::CopyBufferToRegs()
{
    if (!Lock())
        return false;
    const size_t room = In.InStart < kMbRegCount ? kMbRegCount - In.InStart : 0;
    const size_t count = std::min({AnswerRegs, room, static_cast<size_t>(In.InCount)});
    std::copy_n(AnswerBuf, count, &MbSharedMemory.Regs[std::min<int>(In.InStart, kMbRegCount - 1)]);
    Semaphore->release();
    return true;
}

// This reads I+8 from the shared registers, so ReadIntoRegs must have run first. An out-of-range
// register or a failed Lock also gives false.
bool TLinkThread::Kan3ServiceFlag()
{
    const int reg = In.InStart + kKan3Service;
    if (reg >= kMbRegCount || !Lock())
        return false;
    const uint16_t value = WireToHost(MbSharedMemory.Regs[reg]);
    Semaphore->release();
    return (value & 0x8000) != 0;
}

// Inputs I+1 to I+8 are copied in host order. Scanned writes nothing when the view equals the one
// it kept last.
void TLinkThread::KeepScanView()
{
    // Kept before the first set-point goes out: a scan cut later is told by the inputs, where the
    // scan word of channel 0 cannot be told from what a block in working mode holds.
    if (!Owed || In.InStart + kKan3Service >= kMbRegCount || !Lock())
        return;
    TScanView view{};
    for (size_t k = 0; k < view.size(); ++k)
        view[k] = WireToHost(MbSharedMemory.Regs[In.InStart + 1 + k]);
    Semaphore->release();
    Owed->Scanned(In.Slot, view);
}

// s0 is the state the request was built for. s changes only when the answer checks out, so a
// failed check repeats the same request on the next pass.
void TLinkThread::ServiceAnswer(int32_t s0, int n, int32_t& s)
{
    MbFunc& f = *Func;
    const uint16_t o = In.OutStart;
    const int ch4 = In.Channel & 0x0F;
    const int ch8 = In.Channel & 0xFF;
    // Pauses and advances only on a good answer; a failed write is repeated without a pause.
    auto kan3Single = [&](int32_t next, int pause) {
        if (f.CheckWrite(static_cast<uint16_t>(o + kKan3Service), 1, n)) {
            Sleep(pause);
            s = next;
        }
    };
    switch (s0) {
    // Entry into service mode, shared by KAM-3 (64), calibration (160) and parameters (176).
    case 64: case 160: case 176:
        // Traced: 64→66→68→146, 160→161→162→163 and 176→177→178→179. The pause follows every
        // answer, good or not.
        if (f.CheckWrite2(o, n))
            s = s0 == 64 ? 66 : s0 + 1;
        Sleep(kEnterPause);
        break;
    case 66: case 161: case 177:
        if (f.CheckWrite2(o, n))
            s = s0 == 66 ? 68 : s0 + 1;
        Sleep(kEnterPause);
        break;
    case 68: case 162: case 178:
        if (EchoCheck(n, CmdEnter4))
            s = s0 == 68 ? 146 : s0 + 1;
        break;
    case 146: case 163:
        // 146 goes to 148; 163 goes to 164 after the longer select pause.
        if (f.CheckWrite2(o, n)) {
            if (s0 == 163)
                Sleep(kSelectPause);
            s = s0 == 146 ? 148 : 164;
        }
        Sleep(kPairPause);
        break;
    case 179:
        if (f.CheckWrite2(o, n)) {
            Sleep(kSelectPause);
            s = 180;
        }
        Sleep(kPairPause);
        break;

    // KAM-3 calibration.
    case 148:
        if (EchoCheck(n, PairSecond)) {
            if (!Lock())
                break;
            // Takes as many bytes as PrevClbrDate holds, starting at answer register 1.
            std::memcpy(MbSharedMemory.PrevClbrDate, &AnswerBuf[1], sizeof MbSharedMemory.PrevClbrDate);
            Semaphore->release();
            s = 70;
        }
        break;
    case 70:
        if (f.CheckWrite2(o, n))
            s = 72;
        break;
    case 72:
        if (EchoCheck(n, static_cast<uint16_t>(ch4)))
            s = 74;
        break;
    case 74:
        if (f.CheckHeartbeat(n))
            s = 76;
        break;
    case 76: case 78:
        // Poll is tried first, and TakeTarget only when Poll returns false.
        ReadIntoRegs(In.InStart, n);
        if (!Poll(s))
            TakeTarget(s);
        break;

    // KHT-7 and KWT-7 calibration and parameters.
    case 164: case 180:
        if (EchoCheck(n, PairSecond)) {
            CopyBufferToRegs();
            s = 165;
        }
        break;
    case 165:
        Sleep(kShortPause);
        if (ReadIntoBuffer(n))
            CopyBufferToRegs();
        // A failed read skips the copy; TakeTarget alone decides whether 165 is left.
        TakeTarget(s);
        break;
    case 166: case 167:
        if (f.CheckWrite2(o, n))
            s = 168;
        Sleep(kPairPause);
        break;
    case 168:
        if (EchoCheck(n, static_cast<uint16_t>(ch8))) {
            CopyBufferToRegs();
            s = 169;
        }
        break;
    case 169:
        if (ReadIntoRegs(In.InStart, n))
            TakeTarget(s);
        break;

    // Coefficient and parameter write, one word per pass.
    case 96: case 97:
        // The heartbeat's result is not checked; the first word always follows.
        f.CheckHeartbeat(n);
        s = 98;
        break;
    case 98:
        if (f.CheckWrite2(o, n))
            s = 100;
        Sleep(kPairPause);
        break;
    case 100:
        if (DoubleEcho(n))
            s = 102;
        break;
    case 102:
        if (f.CheckWrite2(o, n))
            s = 104;
        Sleep(kPairPause);
        break;
    case 104:
        if (DoubleEcho(n)) {
            ++WriteIndex;
            // With start 0 and end 3, words 0, 1 and 2 are written, and 106 follows.
            s = WriteIndex < WriteEnd ? 98 : 106;
        }
        break;
    case 106:
        f.CheckHeartbeat(n);
        s = 108;
        break;
    case 108:
        if (f.CheckWrite2(o, n))
            s = 110;
        break;
    case 110:
        if (EchoCheck(n, static_cast<uint16_t>(ch4)))
            s = 112;
        break;
    case 112:
        f.CheckHeartbeat(n);
        // The reverse of 76: TakeTarget first, and Poll only when it returns false.
        if (!TakeTarget(s))
            Poll(s);
        break;

    // Back to working mode.
    case 80:
        if (f.CheckWrite2(o, n))
            s = 84;
        Sleep(kLeavePause);
        break;
    case 84:
        f.CheckHeartbeat(n);
        if (!Poll(s))
            TakeTarget(s);
        break;

    // KAN-3: singles at the service output O+8.
    case 126: kan3Single(127, kKan3Pause); break;
    case 127:
        if (ReadIntoRegs(In.InStart, n))
            s = Kan3ServiceFlag() ? 128 : 126;
        break;
    case 128: kan3Single(129, kKan3Pause); break;
    case 129: kan3Single(130, kKan3Pause); break;
    case 130: kan3Single(131, kKan3Pause); break;
    case 131:
        if (ReadIntoRegs(In.InStart, n))
            s = 132;
        break;
    case 132:
        f.CheckHeartbeat(n);
        Sleep(kShortPause);
        TakeTarget(s);
        break;
    case 133: kan3Single(134, kKan3Pause); break;
    case 134:
        if (ReadIntoRegs(In.InStart, n))
            s = 135;
        break;
    case 135:
        if (!ReadIntoRegs(In.InStart, n))
            break;
        // Each pass keeps the scan view before a set-point goes out; 135 and 136 alternate until
        // TakeTarget takes the state.
        KeepScanView();
        if (!TakeTarget(s))
            s = 136;
        break;
    case 136:
        // A failed write repeats 136, which builds the request again and calls Drove again; Drove
        // skips a set-point equal to the one it kept last.
        if (f.CheckWrite(static_cast<uint16_t>(o + kKan3SetPoint), 1, n) && !TakeTarget(s))
            s = 135;
        break;
    case 137:
        if (f.CheckWrite(o, 4, n))
            s = 138;
        break;
    case 138: kan3Single(139, kKan3Pause); break;
    case 139: kan3Single(140, kKan3Pause); break;
    case 140:
        if (f.CheckWrite(o, 6, n))
            s = 141;
        break;
    case 141: kan3Single(142, kKan3Pause); break;
    case 142: kan3Single(143, kKan3EndPause); break;
    case 143:
        // Same as kan3Single, with the closing pause.
        if (f.CheckWrite(static_cast<uint16_t>(o + kKan3Service), 1, n)) {
            s = 144;
            Sleep(kKan3EndPause);
        }
        break;
    case 144:
        f.CheckHeartbeat(n);
        // The heartbeat repeats, with a short pause, until TakeTarget takes the state.
        if (!TakeTarget(s))
            Sleep(kShortPause);
        break;
    default:
        break;
    }
}
