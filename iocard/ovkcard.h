#pragma once
// The records and exports of an I/O block description plug-in, shared by the host
// program, the plug-ins and the simulator. The records cross the library boundary as
// plain memory: field order and packing are part of the interface. The byte offsets
// after the first address field hold for 32-bit builds only.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One channel of a block (144 bytes, no gaps).
struct TChanParams {
    uint8_t Dir;         // 0 input, 1 output
    uint32_t ValType;    // 1 "D" bit, 2 "A" word, 3 "F", 4 "I", 5 "B", 6 "L" two registers, high word first
    uint32_t RegOffset;  // register inside the block's input or output area
    uint16_t BitMask;    // bit of a discrete channel inside its register, 0 for word channels
    uint32_t Number;     // channel number from 0; selects the channel in the block's command words
    uint8_t Service;     // 1 = service output the user may not write
    char Name[128];      // NUL-terminated, Windows-1251
};
#pragma pack(pop)
static_assert(sizeof(TChanParams) == 144);
static_assert(offsetof(TChanParams, ValType) == 1);
static_assert(offsetof(TChanParams, RegOffset) == 5);
static_assert(offsetof(TChanParams, BitMask) == 9);
static_assert(offsetof(TChanParams, Number) == 11);
static_assert(offsetof(TChanParams, Service) == 15);
static_assert(offsetof(TChanParams, Name) == 16);

// Channel directions and value types as the records carry them.
constexpr uint8_t kChanIn = 0;
constexpr uint8_t kChanOut = 1;
constexpr uint32_t kValDiscrete = 1;  // "D"
constexpr uint32_t kValWord = 2;      // "A"
constexpr uint32_t kValInt = 4;       // "I"
constexpr uint32_t kValLong = 6;      // "L"

// Block roles.
constexpr uint16_t kRoleIo = 1;
constexpr uint16_t kRoleLeading = 3;  // allowed only in position 0

// The description of one block type (196 bytes with 32-bit addresses).
struct TCardParams {
    uint16_t Type;            // type code the leading block reports; 0 = no block
    uint16_t Role;            // kRoleLeading or kRoleIo
    char Name[32];            // NUL-terminated, Windows-1251
    char Description[128];    // NUL-terminated, Windows-1251
    int32_t ChanCount;        // rows in Chans
    int32_t InChanCount;      // rows with Dir 0
    int32_t OutChanCount;     // rows with Dir 1
    int32_t InRegCount;       // input area, 16-bit registers
    int32_t OutRegCount;      // output area, 16-bit registers
    TChanParams* Chans;       // ChanCount rows, owned by the plug-in
    uint32_t Reserved1;       // always 0
    uint32_t Reserved2;       // always 0
};
static_assert(offsetof(TCardParams, Role) == 2);
static_assert(offsetof(TCardParams, Name) == 4);
static_assert(offsetof(TCardParams, Description) == 36);
static_assert(offsetof(TCardParams, ChanCount) == 164);
static_assert(offsetof(TCardParams, InChanCount) == 168);
static_assert(offsetof(TCardParams, OutChanCount) == 172);
static_assert(offsetof(TCardParams, InRegCount) == 176);
static_assert(offsetof(TCardParams, OutRegCount) == 180);
static_assert(offsetof(TCardParams, Chans) == 184);
static_assert(sizeof(void*) != 4 || sizeof(TCardParams) == 196);
static_assert(sizeof(void*) != 4 || offsetof(TCardParams, Reserved1) == 188);

// The kind an I/O block description plug-in answers in ovkLibId.
constexpr int32_t kOvkLibIdCard = 4;

// The exports, as the host binds them by name.
extern "C" {
using TOvkLibId = int32_t (*)();
// 0 and a new record; -1 out of memory (*params NULL); -2 params NULL.
using TOvkCardGetParams = int32_t (*)(TCardParams** params);
// 0, frees *params (if any) and clears it; -2 params NULL.
using TOvkCardFreeParams = int32_t (*)(TCardParams** params);
using TOvkCardSetupExtParams = int32_t (*)(int32_t size, void* params);
using TOvkCardExtParamsToStr = int32_t (*)(int32_t size, const void* params, int32_t bufferLength, char* buffer);
}
