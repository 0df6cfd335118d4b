#pragma once
// The exchange record between the user-interface thread and the link worker,
// and the records the leading block reports. Plain data, no Qt: the leading-block
// plug-ins read the configuration image back through TMbLineStatus.
//
// Every 16-bit word that comes from the wire is kept big-endian, as received.
#include <cstddef>
#include <atomic>
#include <cstdint>

// One position's register areas as the leading block reports them (four big-endian words).
struct TMbSlotRegs {
    uint16_t InStart;   // first register of the position's input area
    uint16_t InCount;   // number of its input registers
    uint16_t OutStart;  // first register of its output area
    uint16_t OutCount;  // number of its output registers
};
static_assert(sizeof(TMbSlotRegs) == 8);

// The 85-register line status block from register 0x08A4, as received.
struct TMbLineStatus {
    uint16_t Word0;         // 0x08A4, not interpreted
    uint16_t Word1;         // 0x08A5, not interpreted
    uint16_t InTotal;       // 0x08A6, input registers of all positions
    uint16_t OutBase;       // 0x08A7, first output register (equals InTotal)
    uint16_t OutTotal;      // 0x08A8, output registers of all positions
    uint16_t Types[16];     // 0x08A9..0x08B8, block type code per position, 0 = empty
    TMbSlotRegs Slots[16];  // 0x08B9..0x08F8
};
static_assert(sizeof(TMbLineStatus) == 170);
static_assert(offsetof(TMbLineStatus, InTotal) == 4);
static_assert(offsetof(TMbLineStatus, Types) == 10);
static_assert(offsetof(TMbLineStatus, Slots) == 42);

// The block and channel the worker serves; always written and copied whole.
struct TMbSelection {
    int32_t Slot;       // position 0..15
    int32_t Channel;    // low four bits: channel; KHT-7/KWT-7 put a range/input index in bits 2 and up
    uint16_t InStart;   // big-endian, from the position's TMbSlotRegs
    uint16_t OutStart;  // big-endian
    uint16_t InCount;   // big-endian
    uint16_t OutCount;  // big-endian
};
static_assert(sizeof(TMbSelection) == 16);
static_assert(offsetof(TMbSelection, InStart) == 8);
static_assert(offsetof(TMbSelection, OutCount) == 14);

constexpr int kMbRegCount = 2048;      // registers 0..2047 in the image
// The worker's target and state that write WriteValue to WriteReg, once a cycle while it stays.
constexpr int32_t kMbWriteRegister = 94;
constexpr int kMbPayloadSize = 44;

struct TMbSharedMemory {
    int32_t ErrorCount;            // consecutive failed exchanges; 10000 at most, 60000 = link dead
    uint8_t ExceptionReply;        // the last failed answer was a Modbus exception answer
    uint8_t SlotFault[16];         // per position: the block reports a fault
    uint16_t Regs[kMbRegCount];    // register image indexed by address, big-endian words
    uint8_t PrevClbrDate[4];       // KAM-3 previous calibration date, two registers as received
    TMbLineStatus LineStatus;      // as received
    uint8_t SlotState[16];         // 0x088C..0x0893 as received; position n is byte n ^ 1
    int32_t State;                 // current step of the worker's state machine
    int32_t Target;                // sequence the user-interface side requests
    TMbSelection Selection;
    uint8_t Payload[kMbPayloadSize];  // data of the running service sequence
    uint16_t WriteReg;             // single-register write: address, host order
    uint16_t WriteValue;           // single-register write: value, wire order
};

// The one process-wide exchange record, all zero at start.
extern TMbSharedMemory MbSharedMemory;
// Set by the worker once the line status block of the current connection has been read.
extern std::atomic<uint8_t> LineStatusRead;

// Names of the process's named objects, written into the caller's buffer of 100 characters.
constexpr int kMbObjectNameSize = 100;
char* GetMemorySemaphoreName(char* buffer);
char* GetMbMutexName(char* buffer);

// A position is faulty when its status byte is above 15, or has bits 0 and 1 both set,
// or bits 2 and 3 both set.
constexpr bool IsSlotFaultByte(uint8_t status)
{
    return status > 15 || (status & 0x03) == 0x03 || (status & 0x0C) == 0x0C;
}

// Register words travel big-endian; these move one between wire order and host order.
inline uint16_t WireToHost(uint16_t wire)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&wire);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
inline uint16_t HostToWire(uint16_t host)
{
    uint16_t wire;
    auto* b = reinterpret_cast<uint8_t*>(&wire);
    b[0] = static_cast<uint8_t>(host >> 8);
    b[1] = static_cast<uint8_t>(host);
    return wire;
}
