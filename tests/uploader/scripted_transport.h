/*
 * Stands in for a real link so that the BlockProgrammer can be driven step by step. Each exchange
 * takes the next step of the script, checks that the engine's request PDU equals the step's
 * request, and returns either the step's link code or its reply. A step marked stop, or
 * stopInWait, calls engine->AbortUpload, so engine must be set before any such step runs. Waits
 * are only recorded, and used() against length() shows whether the engine went through the whole
 * script.
 */
#pragma once
// A link whose replies come from a script: each step names the request PDU the engine must
// send and what comes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "uploader/block_programmer.h"

namespace uploader::test {

using Bytes = std::vector<uint8_t>;

// Each byte becomes two upper-case hex digits and a space, trailing space included; for example
// {0x0D, 0x30} gives "0D 30 ". The four-char buffer holds the two digits, the space and the
// terminator.
inline std::string hex(const Bytes& bytes)
{
    std::string text;
    char digits[4];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", b);
        text += digits;
    }
    return text;
}

struct ScriptReply {
    Bytes pdu;
    size_t received = 0;   // wire bytes; 0 = no reply
    bool crcGood = true;
    int32_t linkCode = 0;  // the link fails with this code
    bool stop = false;     // the user stops the run while this transaction is under way
};

struct Step {
    Bytes request;
    ScriptReply reply;
};

struct Wait {
    int ms;
    bool reconnect;
    bool operator==(const Wait&) const = default;
};

// Replies as the two framings deliver them.
inline ScriptReply answer(Bytes pdu) { return {pdu, pdu.size() + 3, true, 0, false}; }
// Nothing arrives: no bytes and no CRC verdict.
inline ScriptReply silence() { return {{}, 0, false, 0, false}; }
// A reply with a bad CRC. From five bytes on, it carries a PDU of received minus 3 bytes, so
// garbled(6) gives three bytes of 0x0D; below five it carries none, as rtuReply does.
inline ScriptReply garbled(size_t received) { return {received >= 5 ? Bytes(received - 3, 0x0D) : Bytes{}, received, false, 0, false}; }
inline ScriptReply linkFails(int32_t code) { return {{}, 0, false, code, false}; }
inline ScriptReply stopped(ScriptReply reply) { reply.stop = true; return reply; }

class ScriptedTransport final : public BlockTransport {
public:
    ScriptedTransport(LinkKind kind, std::vector<Step> script) : kind_(kind), script_(std::move(script)) {}

    BlockProgrammer* engine = nullptr;
    int32_t openCode = 0;
    bool stopInWait = false;
    std::vector<Wait> waits;
    bool opened = false;
    bool closed = false;

    LinkKind kind() const override { return kind_; }
    // Only a zero openCode counts as opened.
    int32_t open(const TUploadParams&, const std::atomic<bool>&) override
    {
        opened = openCode == 0;
        return openCode;
    }
    int32_t exchange(const Bytes& pdu, BlockReply& reply) override
    {
        // Cleared first so that nothing from an earlier call remains in the reply.
        reply = BlockReply{};
        // A request past the end of the script fails the test and returns 998 to the engine.
        if (next_ >= script_.size()) {
            ADD_FAILURE() << "request beyond the script: " << hex(pdu);
            return 998;
        }
        const Step& step = script_[next_++];
        EXPECT_EQ(hex(step.request), hex(pdu)) << "request " << next_ - 1;
        // The abort comes before the reply is returned, so the engine finds the stop set while
        // this transaction is still under way.
        if (step.reply.stop)
            engine->AbortUpload();
        if (step.reply.linkCode != 0)
            return step.reply.linkCode;
        reply.received = step.reply.received;
        reply.crcGood = step.reply.crcGood;
        reply.pdu = step.reply.pdu;
        // On TCP there is no CRC: any received bytes count as good, whatever the step's crcGood
        // says.
        if (kind_ == LinkKind::Tcp)
            reply.crcGood = step.reply.received > 0;
        return 0;
    }
    int32_t wait(int ms, bool reconnect) override
    {
        waits.push_back({ms, reconnect});
        // With stopInWait the stop comes in every wait, not just the first.
        if (stopInWait)
            engine->AbortUpload();
        return 0;
    }
    void close() override { closed = true; }

    size_t used() const { return next_; }
    size_t length() const { return script_.size(); }

private:
    LinkKind kind_;
    std::vector<Step> script_;
    size_t next_ = 0;
};

} // namespace uploader::test
