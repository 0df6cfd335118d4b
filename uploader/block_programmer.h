#pragma once
// The block-programming engine of both uploader plug-ins: one state machine whose state
// byte is also the sub-function of the programming requests.
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "uploader/block_transport.h"
#include "uploader/upload_params.h"

namespace uploader {

// How the engine reports progress: called in the engine's thread with the wire address
// reached (bank * 65536 + offset); it returns once the form has taken it.
struct TUploadNotify {
    std::function<void(int32_t position)> Progress;
};

class BlockProgrammer {
public:
    explicit BlockProgrammer(uint16_t accessWord) : accessWord_(accessWord) {}

    // Writes the dump of params into the leading block; blocking. 0 success, 20 stopped,
    // any other code a failure (UploadErrorText).
    int32_t ProgramBlock(const TUploadParams& params, uint16_t expectedType,
                         const TUploadNotify& notify, BlockTransport& link);
    // From any thread: the run stops within one transaction with 20.
    void AbortUpload() { Abort = true; }

private:
    enum class Build { Send, Nothing, Failed };
    enum class Check { GoOn, Success, Failed };

    Build buildRequest(std::vector<uint8_t>& request);
    Build buildDataBlock(std::vector<uint8_t>& request);
    Check checkReply(const BlockReply& reply);
    Check checkRtuProgramming(const BlockReply& reply);
    Check checkTcpProgramming(const BlockReply& reply);
    Check checkTcpBusyException();
    Check checkData(const std::vector<uint8_t>& pdu, uint8_t status);
    Check waitForDevice(int milliseconds, bool reconnect);
    Check fail(int32_t code);
    bool isTcp() const { return link_->kind() == LinkKind::Tcp; }
    uint8_t step() const { return static_cast<uint8_t>(State - base_); }
    int32_t bankEnd(int32_t bank) const { return bank * kBankStride + p_.BankSize[bank]; }

    const uint16_t accessWord_;
    TUploadParams p_{};
    uint16_t ExpectedType = kNoTypeCheck;
    BlockTransport* link_ = nullptr;
    uint8_t base_ = 0;          // X: the first state of the family of Kind
    uint8_t sentFunction_ = 0;  // function code of the request in flight

    uint8_t State = 0;
    int32_t Position = 0;
    int32_t EndAddress = 0;
    int32_t Bank = 0;
    bool BankChangePending = false;
    bool BankChangeSent = false;
    bool BusyPoll = false;      // kept from one run to the next
    int BusyRetries = 0;
    int32_t DeviceWait = 0;
    int32_t Result = 128;
    std::atomic<bool> Abort{false};
};

} // namespace uploader
