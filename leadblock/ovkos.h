#pragma once
// The records and exports of a leading-block plug-in, shared by the host program,
// the plug-ins, the uploader plug-ins (TConfigDump) and the simulator. The records
// cross the library boundary as plain memory: field order and packing are part of the
// interface. The byte offsets after the first address field hold for 32-bit builds only.
#include <cstddef>
#include <cstdint>

#include "iocard/ovkcard.h"

// The description of one leading-block model (324 bytes with 32-bit addresses).
struct TOSParams {
    uint8_t OsCode[4];         // 00 N 00 00; read by nobody
    char OsName[32];           // NUL-terminated; read by nobody
    char Description[256];     // NUL-terminated, Windows-1251; read by nobody
    int32_t TypeCount;         // entries in Types
    uint16_t* Types;           // leading-block type codes this plug-in serves
    int32_t ExtraTypeCount;    // entries in ExtraTypes
    uint16_t* ExtraTypes;      // further type codes or NULL; read by nobody
    int32_t UploaderCount;     // 0 = the configuration is not edited by the program
    uint16_t* Uploaders;       // ovkUpload_Id values able to program the model, or NULL
    int32_t ExtSize;           // bytes in ExtParams
    uint8_t* ExtParams;        // the extended-parameter block, zero as made
};
static_assert(offsetof(TOSParams, OsName) == 4);
static_assert(offsetof(TOSParams, Description) == 36);
static_assert(offsetof(TOSParams, TypeCount) == 292);
static_assert(offsetof(TOSParams, Types) == 296);
static_assert(sizeof(void*) != 4 || sizeof(TOSParams) == 324);
static_assert(sizeof(void*) != 4 || offsetof(TOSParams, ExtraTypeCount) == 300);
static_assert(sizeof(void*) != 4 || offsetof(TOSParams, UploaderCount) == 308);
static_assert(sizeof(void*) != 4 || offsetof(TOSParams, ExtSize) == 316);
static_assert(sizeof(void*) != 4 || offsetof(TOSParams, ExtParams) == 320);

// One TCP/IP interface inside the extended-parameter block (32 bytes): one octet per
// little-endian word, in dotted-text order.
struct TTcpIpExtParams {
    uint16_t Ip[4];
    uint16_t Mask[4];
    uint16_t Router[4];    // default gateway
    uint16_t Reserved[4];  // carried into the image and the file unchanged
};
static_assert(sizeof(TTcpIpExtParams) == 32);
static_assert(offsetof(TTcpIpExtParams, Mask) == 8);
static_assert(offsetof(TTcpIpExtParams, Router) == 16);
static_assert(offsetof(TTcpIpExtParams, Reserved) == 24);

// The host's copy of the leading block's TCP/IP addresses (40 bytes).
struct TMBData {
    int32_t Size;          // 40 when set by the host
    uint8_t Reserved[12];
    uint8_t Ip1[4];        // octets in dotted-text order
    uint8_t Mask1[4];
    uint8_t Router1[4];
    uint8_t Ip2[4];
    uint8_t Mask2[4];
    uint8_t Router2[4];
};
static_assert(sizeof(TMBData) == 40);
static_assert(offsetof(TMBData, Ip1) == 16);
static_assert(offsetof(TMBData, Router2) == 36);

#pragma pack(push, 1)
// The line as the host hands it to ovkOS_MakeConfigDump (30 bytes with 32-bit addresses).
struct TLineConfig {
    uint16_t Type;              // type code of position 0; not read by the plug-ins
    TCardParams* Cards;         // sixteen whole records, all zero for an empty position
    uint16_t* HeadWord;         // value for TMbLineStatus.Word0, or NULL
    uint8_t Reserved[12];
    int32_t ExtSize;            // TOSParams.ExtSize
    uint8_t* ExtParams;         // TOSParams.ExtParams
};
#pragma pack(pop)
static_assert(offsetof(TLineConfig, Cards) == 2);
static_assert(sizeof(void*) != 4 || sizeof(TLineConfig) == 30);
static_assert(sizeof(void*) != 4 || offsetof(TLineConfig, HeadWord) == 6);
static_assert(sizeof(void*) != 4 || offsetof(TLineConfig, Reserved) == 10);
static_assert(sizeof(void*) != 4 || offsetof(TLineConfig, ExtSize) == 22);
static_assert(sizeof(void*) != 4 || offsetof(TLineConfig, ExtParams) == 26);

// A configuration to write into a leading block (28 bytes with 32-bit addresses):
// bank i goes to loader address i * 65536. Entries beyond Count are NULL and 0.
constexpr int kConfigDumpBanks = 3;
struct TConfigDump {
    int32_t Count;
    uint8_t* Data[kConfigDumpBanks];
    uint32_t Size[kConfigDumpBanks];  // bytes
};
static_assert(sizeof(void*) != 4 || sizeof(TConfigDump) == 28);
static_assert(sizeof(void*) != 4 || offsetof(TConfigDump, Size) == 16);

// The kind a leading-block plug-in answers in ovkLibId.
constexpr int32_t kOvkLibIdLeadBlock = 2;

// ovkOS_GetMBType bits.
constexpr int32_t kMbTypeBase = 1;        // set by every model
constexpr int32_t kMbTypeTcpIp1 = 2;      // one TCP/IP interface
constexpr int32_t kMbTypeTcpIp2 = 4;      // two TCP/IP interfaces

// The exports, as the host binds them by name. Results: 0 success, -1 out of memory or
// dialog not made, -2 invalid argument or not supported by the model, 1 dialog cancelled.
// The host window handed to ovkOS_SetupExtParams is the host's top-level QWidget (or
// NULL); the dialog is parented to it.
extern "C" {
using TOvkOSGetParams = int32_t (*)(TOSParams** params);
using TOvkOSFreeParams = int32_t (*)(TOSParams** params);
using TOvkOSGetMBType = int32_t (*)();
using TOvkOSMakeConfigDump = int32_t (*)(const TLineConfig* line, TConfigDump** dump);
using TOvkOSFreeConfigDump = int32_t (*)(TConfigDump** dump);
using TOvkOSSetupExtParams = int32_t (*)(int32_t extSize, uint8_t* extParams, void* hostWindow);
using TOvkOSExtDataToMBData = int32_t (*)(const uint8_t* extParams, int32_t extSize, TMBData* data);
using TOvkOSMBDataToExtData = int32_t (*)(uint8_t* extParams, int32_t extSize, const TMBData* data);
// Length of the Windows-1251 text; see the buffer rules at the export.
using TOvkOSExtParamsToStr = int32_t (*)(int32_t extSize, const uint8_t* extParams, int32_t bufferLength, char* buffer);
}
