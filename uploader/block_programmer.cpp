/*
 * Drives a block through a programming run over a BlockTransport as a state machine kept in State.
 * ProgramBlock checks the dump, opens the link and loops: buildRequest (with buildDataBlock for
 * data) forms the next request from State and Position, the link exchanges it, and checkReply with
 * its RTU and TCP branches moves State on. A configuration run may first check the block's type
 * and set its RTU parameters; every run then passes through loader mode, after which State is the
 * family's base plus a step offset. Result carries the outcome: 0 on success, a step's code on
 * failure, and 128 when a step fails without setting one.
 */
#include "uploader/block_programmer.h"

#include "uploader/upload_errors.h"

namespace uploader {

namespace {

// The states before programming; no family base plus a step offset equals any of them (bases 0x30,
// 0xC0, 0xD0, offsets up to 11), which is how isProgrammingState tells them apart.
constexpr uint8_t kStateTypeCheck = 0xEF;
constexpr uint8_t kStateRtuParams = 0xEE;
constexpr uint8_t kStateLoaderMode = 0x00;

// Offsets of the programming steps from the family's base X.
enum : uint8_t {
    StepBegin = 0, StepAccess = 1, StepErase = 2, StepEndAddress = 3, StepData = 4,
    StepPoll = 8, StepErasePoll = 9, StepResume = 10, StepBankChange = 11,
};

constexpr uint8_t kFnReadHolding = 0x03;
constexpr uint8_t kFnWriteMultiple = 0x10;
constexpr uint8_t kFnProgram = 0x0D;
constexpr uint8_t kFnLoader = 0x0E;
constexpr uint8_t kFnRtuParams = 0x64;
constexpr uint8_t kLoaderPoll = 0x01;
constexpr uint8_t kLoaderResume = 0x04;
constexpr uint8_t kLoaderBankChange = 0x05;
constexpr uint8_t kExceptionBit = 0x80;
constexpr uint8_t kExceptionBusy = 9;
constexpr uint8_t kStatusBusy = 0xFF;

// RTU waits a fixed time after an erase, while TCP waits the time the block names; each TCP busy
// exception is waited out for a second, at most six times.
constexpr int kRtuEraseWaitMs = 3000;
constexpr int kTcpBusyExceptionWaitMs = 1000;
constexpr int kTcpBusyRetries = 6;

// Maps the upload kind to its family base, which is also the state of StepBegin; any other kind
// gives false, reported by checkReply as 1000.
bool familyBase(int32_t kind, uint8_t* base)
{
    switch (kind) {
    case KindMainCode: *base = 0xD0; return true;
    case KindConfiguration: *base = 0x30; return true;
    case KindStartCode: *base = 0xC0; return true;
    default: return false;
    }
}

// The block names a length of time in tenths of a second; long waits come back shortened.
int32_t deviceWaitMs(uint8_t tenths)
{
    // Example: 15 tenths give 1500 ms; 50 tenths give 5000 less 2000, that is 3000 ms; the cut
    // applies only above 2000 ms, so 21 tenths give 100 ms.
    int32_t ms = tenths * 100;
    return ms > 2000 ? ms - 2000 : ms;
}

// Reads bytes 2 to 5 big-endian, e.g. 00 01 00 40 gives 65600; callers pass only replies of
// exactly six bytes.
int32_t position32(const std::vector<uint8_t>& pdu)
{
    return static_cast<int32_t>(uint32_t(pdu[2]) << 24 | uint32_t(pdu[3]) << 16 |
                                uint32_t(pdu[4]) << 8 | uint32_t(pdu[5]));
}

bool isProgrammingState(uint8_t state)
{
    return state != kStateTypeCheck && state != kStateRtuParams && state != kStateLoaderMode;
}

} // namespace

// Validates the dump before touching the link: 4 for a bank count out of range, 128 for params not
// marked valid, 5 for an empty or null bank, 6 for an oversized bank. Then one request and reply
// per round until a build has nothing left, a check succeeds or fails, or Abort is set.
int32_t BlockProgrammer::ProgramBlock(const TUploadParams& params, uint16_t expectedType,
                                      const TUploadNotify& notify, BlockTransport& link)
{
    Abort = false;
    Result = 128;
    p_ = params;
    ExpectedType = expectedType;
    link_ = &link;

    // A dump without banks has nothing to write and would make the end address negative.
    if (p_.BankCount < 1 || p_.BankCount > kMaxBanks)
        return 4;
    if (p_.Valid != 1)
        return 128;
    for (int i = 0; i < p_.BankCount; ++i) {
        if (p_.BankSize[i] <= 0 || p_.BankData[i] == nullptr)
            return 5;
        if (p_.BankSize[i] > kMaxBankSize)
            return 6;
    }
    // Only the last bank counts by its size: with two banks and a last bank of 100 bytes, the end
    // is kBankStride plus 100.
    EndAddress = (p_.BankCount - 1) * kBankStride + p_.BankSize[p_.BankCount - 1];

    // A failing open returns its code at once, without calling close.
    if (int32_t code = link.open(p_, Abort); code != 0)
        return code;

    // The type check runs only for configuration with an expected type, the RTU parameters only
    // for configuration with a new address; every other run starts by switching the block to its
    // loader.
    if (p_.Kind == KindConfiguration && ExpectedType != kNoTypeCheck)
        State = kStateTypeCheck;
    else if (p_.Kind == KindConfiguration && p_.NewRtuAddr != kNoNewRtuAddr)
        State = kStateRtuParams;
    else
        State = kStateLoaderMode;
    Position = 0;

    std::vector<uint8_t> request;
    while (!Abort) {
        const Build built = buildRequest(request);
        // No request left means the dump is through, which counts as success.
        if (built == Build::Nothing) {
            Result = 0;
            break;
        }
        if (built == Build::Failed)
            break;
        // Abort is looked at before the exchange and after it, so a stop set meanwhile neither
        // sends the request nor acts on its reply.
        if (Abort)
            break;

        BlockReply reply;
        if (int32_t code = link.exchange(request, reply); code != 0) {
            Result = code;
            break;
        }
        if (Abort)
            break;
        // Progress gets the position reached, and only when the block answered something.
        if (reply.received > 0 && notify.Progress)
            notify.Progress(Position);

        const Check checked = checkReply(reply);
        if (checked == Check::Success) {
            Result = 0;
            break;
        }
        if (checked == Check::Failed)
            break;
        link.pause();
    }

    // A stop overrides whatever Result the loop left, success included.
    if (Abort)
        Result = kStoppedByUser;
    link.close();
    link_ = nullptr;
    return Result;
}

BlockProgrammer::Build BlockProgrammer::buildRequest(std::vector<uint8_t>& request)
{
    request.clear();
    // sentFunction_ records the function sent so that checkReply can match an RTU reply against
    // it.
    if (State == kStateTypeCheck) {
        request = {kFnReadHolding, 0x08, 0xA9, 0x00, 0x01};
        sentFunction_ = kFnReadHolding;
        return Build::Send;
    }
    if (State == kStateRtuParams) {
        request = {kFnRtuParams, 0x01, p_.NewRtuAddr, p_.RS485Baud, p_.RS232Baud};
        sentFunction_ = kFnRtuParams;
        return Build::Send;
    }
    if (State == kStateLoaderMode) {
        request = {kFnWriteMultiple, 0x08, 0x80, 0x00, 0x01, 0x02, 0x00, 0x07};
        sentFunction_ = kFnWriteMultiple;
        return Build::Send;
    }

    sentFunction_ = kFnProgram;
    switch (step()) {
    // Beginning resets position and bank bookkeeping, so a return to StepBegin after an RTU erase
    // poll writes the dump again from its start.
    case StepBegin:
        Position = 0;
        Bank = 0;
        BankChangePending = false;
        BankChangeSent = false;
        request = {kFnProgram, State};
        return Build::Send;
    // The access step sends the word's complement low byte first; the erase step then sends the
    // word itself high byte first.
    case StepAccess: {
        const uint16_t complement = static_cast<uint16_t>(~accessWord_);
        request = {kFnProgram, State, uint8_t(complement & 0xFF), uint8_t(complement >> 8)};
        return Build::Send;
    }
    case StepErase:
        request = {kFnProgram, State, uint8_t(accessWord_ >> 8), uint8_t(accessWord_ & 0xFF)};
        return Build::Send;
    // Sent big-endian: an end of 0x00010064 goes out as 00 01 00 64.
    case StepEndAddress: {
        const auto end = static_cast<uint32_t>(EndAddress);
        request = {kFnProgram, State, uint8_t(end >> 24), uint8_t(end >> 16), uint8_t(end >> 8), uint8_t(end)};
        return Build::Send;
    }
    case StepData:
        return buildDataBlock(request);
    // On TCP the poll is a data request with a zero count, on RTU the loader's poll; a run whose
    // position has reached the end stops here with success.
    case StepPoll:
        if (Position >= EndAddress)
            return Build::Nothing;
        if (isTcp()) {
            request = {kFnProgram, uint8_t(base_ + StepData), 0x00, 0x00};
        } else {
            request = {kFnLoader, kLoaderPoll};
            sentFunction_ = kFnLoader;
        }
        return Build::Send;
    case StepErasePoll:
    case StepResume:
        // TCP has no erase poll or resume, so these steps fall through to the failure below.
        if (isTcp())
            break;
        if (step() == StepErasePoll && Position >= EndAddress)
            return Build::Nothing;
        request = {kFnLoader, step() == StepErasePoll ? kLoaderPoll : kLoaderResume};
        sentFunction_ = kFnLoader;
        return Build::Send;
    default:
        break;
    }
    // Failure code: 123 on TCP; on RTU 999, unless an earlier step already replaced the initial
    // 128.
    if (isTcp())
        Result = 123;
    else if (Result == 128)
        Result = 999;
    return Build::Failed;
}

// Fills one block of at most 128 bytes on TCP or 64 on RTU after a 4-byte header of function,
// state and big-endian count; with several banks, bits 16 to 18 of Position give the bank.
BlockProgrammer::Build BlockProgrammer::buildDataBlock(std::vector<uint8_t>& request)
{
    if (Position >= EndAddress)
        return Build::Nothing;
    const int capacity = isTcp() ? 128 : 64;
    request = {kFnProgram, State, 0, 0};

    if (p_.BankCount <= 1) {
        while (Position < p_.BankSize[0] && int(request.size()) - 4 < capacity)
            request.push_back(p_.BankData[0][Position++]);
    } else {
        Bank = (Position >> 16) & 7;
        // A bank number past the dump's banks fails with 122 on TCP or 999 on RTU.
        if (Bank >= p_.BankCount) {
            if (isTcp())
                Result = 122;
            else if (Result == 128)
                Result = 999;
            return Build::Failed;
        }
        bool changeBank = false;
        // A pending bank change, armed by a busy reply, is sent only once the position has passed
        // the current bank's end; either way the flag is cleared.
        if (BankChangePending) {
            BankChangePending = false;
            changeBank = Position >= bankEnd(Bank);
        }
        if (changeBank) {
            request = {kFnLoader, kLoaderBankChange};
            sentFunction_ = kFnLoader;
            // On TCP the change is only flagged and the next block jumps to the next bank's start;
            // on RTU the reply to the bank change state names the position to go on from.
            if (isTcp())
                BankChangeSent = true;
            else
                State = uint8_t(base_ + StepBankChange);
            return Build::Send;
        }
        if (isTcp() && BankChangeSent) {
            BankChangeSent = false;
            Bank += 1;
            Position = Bank * kBankStride;
        }
        // Past a bank's data the block is padded with 0xFF up to the next bank.
        while (int(request.size()) - 4 < capacity) {
            // Bytes past a bank's data are sent as 0xFF up to the next bank; crossing a stride
            // boundary moves Bank on, and reaching EndAddress ends the block short.
            const int32_t offset = Position - Bank * kBankStride;
            ++Position;
            request.push_back(offset < p_.BankSize[Bank] ? p_.BankData[Bank][offset] : 0xFF);
            if (Position == (Bank + 1) * kBankStride)
                Bank += 1;
            if (Position == EndAddress)
                break;
        }
    }
    // Example: 10 bytes left on RTU give a count of 10, written as 00 0A.
    const auto count = static_cast<uint16_t>(request.size() - 4);
    request[2] = uint8_t(count >> 8);
    request[3] = uint8_t(count & 0xFF);
    return Build::Send;
}

BlockProgrammer::Check BlockProgrammer::fail(int32_t code)
{
    Result = code;
    return Check::Failed;
}

// A failing transport wait ends the run with its code; reconnect is asked for only after a TCP
// erase.
BlockProgrammer::Check BlockProgrammer::waitForDevice(int milliseconds, bool reconnect)
{
    if (int32_t code = link_->wait(milliseconds, reconnect); code != 0)
        return fail(code);
    return Check::GoOn;
}

BlockProgrammer::Check BlockProgrammer::checkReply(const BlockReply& reply)
{
    const std::vector<uint8_t>& pdu = reply.pdu;
    const size_t n = pdu.size();

    // On RTU, a reply with a good checksum outside loader mode fails with 21 when it carries the
    // exception bit and with 22 when it answers another function than was sent.
    if (!isTcp() && reply.crcGood && n > 0 && State != kStateLoaderMode) {
        if (pdu[0] & kExceptionBit)
            return fail(21);
        if (pdu[0] != sentFunction_)
            return fail(22);
    }
    // On TCP a busy exception to a program request is waited out; other exceptions fail with a
    // code for the state, except in loader mode.
    if (isTcp() && n > 0 && (pdu[0] & kExceptionBit)) {
        if (pdu[0] == (kFnProgram | kExceptionBit) && n >= 2 && pdu[1] == kExceptionBusy)
            return checkTcpBusyException();
        if (State == kStateTypeCheck)
            return fail(5000);
        if (State == kStateRtuParams)
            return fail(5002);
        if (State != kStateLoaderMode)
            return fail(102);
    }

    switch (State) {
    case kStateTypeCheck: {
        // Expects the function, a byte count of 2 and the type big-endian; e.g. 03 02 12 34 gives
        // type 0x1234.
        if (n != 4 || pdu[0] != kFnReadHolding || pdu[1] != 2)
            return fail(5000);
        const uint16_t type = uint16_t(pdu[2] << 8 | pdu[3]);
        if (ExpectedType != kNoTypeCheck && type != ExpectedType)
            return fail(5001);
        State = p_.NewRtuAddr != kNoNewRtuAddr ? kStateRtuParams : kStateLoaderMode;
        return Check::GoOn;
    }
    case kStateRtuParams:
        if (n != 2 || pdu[0] != kFnRtuParams || pdu[1] != 0x01)
            return fail(5002);
        State = kStateLoaderMode;
        return Check::GoOn;
    case kStateLoaderMode:
        // The block may restart into its loader without answering.
        if (!familyBase(p_.Kind, &base_))
            return fail(1000);
        // Whatever came back, or nothing, the run moves on to its family's StepBegin.
        State = base_;
        return Check::GoOn;
    default:
        return isTcp() ? checkTcpProgramming(reply) : checkRtuProgramming(reply);
    }
}

BlockProgrammer::Check BlockProgrammer::checkRtuProgramming(const BlockReply& reply)
{
    const std::vector<uint8_t>& pdu = reply.pdu;
    const size_t n = pdu.size();
    const bool good = reply.crcGood;
    // A bad checksum fails with 23 when at least five bytes came back, else 24; each step then
    // checks the PDU length it expects before moving State on.
    const int32_t badCrc = reply.received >= 5 ? 23 : 24;

    switch (step()) {
    case StepBegin:
        if (!good) return fail(badCrc);
        if (n != 5) return fail(26);
        State = uint8_t(base_ + StepAccess);
        return Check::GoOn;
    case StepAccess:
        if (!good) return fail(badCrc);
        if (n != 3) return fail(28);
        State = uint8_t(base_ + StepErase);
        return Check::GoOn;
    case StepErase:
        if (!good) return fail(badCrc);
        if (n != 4) return fail(30);
        // A nonzero third byte moves on to the end address; zero sends the run to erase polling
        // after waiting 3000 ms.
        if (pdu[2] != 0) {
            State = uint8_t(base_ + StepEndAddress);
            return Check::GoOn;
        }
        State = uint8_t(base_ + StepErasePoll);
        return waitForDevice(kRtuEraseWaitMs, false);
    case StepEndAddress:
        if (!good) return fail(badCrc);
        if (n != 2) return fail(32);
        State = uint8_t(base_ + StepData);
        return Check::GoOn;
    case StepData:
        // A lost or garbled data reply is not fatal: the resume step asks the block where it got
        // to.
        if (reply.received == 0 || !good || n == 0) {
            State = uint8_t(base_ + StepResume);
            return Check::GoOn;
        }
        if (n != 6) return fail(1001);
        return checkData(pdu, pdu[4]);
    case StepPoll:
    case StepErasePoll:
        // A reply of 1 ends polling: after a busy data reply data goes on, after an erase the
        // sequence begins again; any other reply polls again.
        if (good && n >= 3 && pdu[2] == 1)
            State = uint8_t(base_ + (step() == StepPoll ? StepData : StepBegin));
        return Check::GoOn;
    case StepResume:
        if (good && n == 6) {
            // A resume point is taken only when it lies within the dump; one below the end
            // is honoured even when the lost reply was for the last block, and 0 (the first
            // block never arrived) sends the dump again from its start.
            const int32_t p = position32(pdu);
            if (p >= 0 && p <= EndAddress)
                Position = p;
            State = uint8_t(base_ + StepData);
        }
        return Check::GoOn;
    case StepBankChange: {
        // The reply must name a position within the dump; otherwise it fails with 34 when at least
        // five bytes came, else 35.
        const int32_t p = good && n == 6 ? position32(pdu) : -1;
        if (p < 0 || p > EndAddress)
            return fail(reply.received >= 5 ? 34 : 35);
        Position = p;
        State = uint8_t(base_ + StepData);
        return Check::GoOn;
    }
    default:
        // Any other step fails with the code Result already holds.
        return fail(Result);
    }
}

BlockProgrammer::Check BlockProgrammer::checkTcpProgramming(const BlockReply& reply)
{
    const std::vector<uint8_t>& pdu = reply.pdu;
    const size_t n = pdu.size();
    const bool bankChangeReply = n >= 2 && pdu[0] == kFnLoader && pdu[1] == kLoaderBankChange;
    // A reply neither for the program function nor a bank change fails with Result as it was;
    // setup steps clear BusyPoll, so busy exceptions are honoured only after a busy data reply.
    if (n == 0 || (pdu[0] != kFnProgram && !bankChangeReply))
        return Check::Failed; // Result stays as it is

    switch (step()) {
    case StepBegin:
        BusyPoll = false;
        if (n != 5) return fail(1011);
        State = uint8_t(base_ + StepAccess);
        return Check::GoOn;
    case StepAccess:
        BusyPoll = false;
        if (n != 3) return fail(1012);
        State = uint8_t(base_ + StepErase);
        return Check::GoOn;
    case StepErase:
        BusyPoll = false;
        if (n != 4) return fail(1013);
        if (pdu[2] != 0) {
            State = uint8_t(base_ + StepEndAddress);
            return Check::GoOn;
        }
        // Zero third byte: the block names its erase time in the fourth, and the run waits it out
        // with a reconnect, then starts again at StepBegin.
        DeviceWait = deviceWaitMs(pdu[3]);
        State = base_;
        return waitForDevice(DeviceWait, true);
    case StepEndAddress:
        BusyPoll = false;
        if (n != 2) return fail(1014);
        State = uint8_t(base_ + StepData);
        return Check::GoOn;
    case StepData:
        // A bank change reply carries no status and counts as not busy.
        if (bankChangeReply)
            return checkData(pdu, 0);
        if (n != 6) return fail(1015);
        return checkData(pdu, pdu[4]);
    case StepPoll:
        State = uint8_t(base_ + StepData);
        BusyPoll = false;
        return Check::GoOn;
    default:
        return fail(Result);
    }
}

BlockProgrammer::Check BlockProgrammer::checkData(const std::vector<uint8_t>& pdu, uint8_t status)
{
    // Busy status defers the next data and arms a pending bank change; RTU then polls, TCP first
    // waits the time the block names in byte 5. Otherwise the run succeeds once the position is
    // exactly the end.
    if (status == kStatusBusy) {
        BankChangePending = true;
        State = uint8_t(base_ + StepPoll);
        if (!isTcp())
            return Check::GoOn;
        BusyPoll = true;
        BusyRetries = 0;
        DeviceWait = deviceWaitMs(pdu[5]);
        const Check waited = waitForDevice(DeviceWait, false);
        if (waited == Check::GoOn && Position >= EndAddress)
            State = uint8_t(base_ + StepData); // nothing left: the next round ends the run
        return waited;
    }
    if (Position == EndAddress)
        return Check::Success;
    if (isTcp()) {
        BusyPoll = false;
        BusyRetries = 0;
    }
    return Check::GoOn;
}

BlockProgrammer::Check BlockProgrammer::checkTcpBusyException()
{
    // Only while polling after a busy status, else 121; six exceptions are tolerated, and the
    // seventh still waits a second, then fails with 125.
    if (!BusyPoll)
        return fail(121);
    if (++BusyRetries > kTcpBusyRetries)
        BusyPoll = false;
    if (waitForDevice(kTcpBusyExceptionWaitMs, false) == Check::Failed)
        return Check::Failed;
    if (!BusyPoll)
        return fail(125);
    // When the last block was already sent, the next data build finds nothing left and ends the
    // run with success.
    if (isProgrammingState(State) && Position >= EndAddress)
        State = uint8_t(base_ + StepData);
    return Check::GoOn;
}

} // namespace uploader
