// The exports of a leading-block plug-in; every ovkOS_* library is this file built with
// its own model (thisOsPlugin). No exception leaves an export.
#include <cstring>
#include <new>
#include <string>

#include "leadblock/config_image.h"
#include "leadblock/os_plugin.h"
#include "leadblock/tcpip_params.h"
#include "platform/cp1251.h"

// OVK_EXPORT gives each export C linkage and default visibility, so a host can look it up by its
// plain, unmangled name.
#define OVK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
const OsModel& model()
{
    return thisOsPlugin().model;
}

// Byte size of the TCP/IP part of the extended block, one TTcpIpExtParams per interface; with the
// 32-byte interface record, two interfaces give 64.
int ifaceBlockSize()
{
    return model().tcpInterfaces * int(sizeof(TTcpIpExtParams));
}

// A fresh copy of a word list, or null for an empty one; false when memory ran out.
bool copyWords(const std::vector<uint16_t>& from, int32_t& count, uint16_t*& to)
{
    // The count and a null pointer are set before anything can fail, so freeParams can always
    // delete the array, whether it was never made or failed to allocate.
    count = int32_t(from.size());
    to = nullptr;
    if (from.empty())
        return true;
    to = new (std::nothrow) uint16_t[from.size()];
    if (to == nullptr)
        return false;
    std::memcpy(to, from.data(), from.size() * sizeof(uint16_t));
    return true;
}

// Each array is released with delete[] to match its new[] in newParams; a pointer left null by an
// empty list or an earlier failed copy is a no-op for delete[].
void freeParams(TOSParams* params)
{
    delete[] params->Types;
    delete[] params->ExtraTypes;
    delete[] params->Uploaders;
    delete[] params->ExtParams;
    delete params;
}

// Returns null when memory runs out; an exception from the text conversion is passed on to
// ovkOS_GetParams, which turns it into -1.
TOSParams* newParams()
{
    const OsModel& m = model();
    auto* params = new (std::nothrow) TOSParams{};
    if (params == nullptr)
        return nullptr;
    // The braces of new TOSParams{} value-initialised every other field, so only OsCode[1] needs
    // setting.
    params->OsCode[1] = m.code;
    try {
        platform::copyCp1251(params->OsName, sizeof params->OsName, m.osName);
        platform::copyCp1251(params->Description, sizeof params->Description, m.description);
    } catch (...) {
        // No array is allocated yet at this point, so a plain delete of the record frees
        // everything.
        delete params;
        throw;
    }
    params->ExtSize = m.extSize;
    // The trailing () zero-fills the block, so a fresh block holds all-zero addresses.
    params->ExtParams = new (std::nothrow) uint8_t[size_t(m.extSize)]();
    // The && chain stops at the first failed copy; the later pointers are still null from the
    // zero-initialised record, so freeParams releases exactly what was made.
    const bool copied = copyWords(m.types, params->TypeCount, params->Types)
                        && copyWords(m.extraTypes, params->ExtraTypeCount, params->ExtraTypes)
                        && copyWords(m.uploaders, params->UploaderCount, params->Uploaders);
    if (!copied || params->ExtParams == nullptr) {
        freeParams(params);
        return nullptr;
    }
    return params;
}

TConfigDump* newConfigDump(const TLineConfig& line)
{
    const int interfaces = model().imageInterfaces();
    const size_t size = configImageSize(interfaces);
    auto* dump = new (std::nothrow) TConfigDump{};
    auto* image = new (std::nothrow) uint8_t[size];
    // Both allocations are checked together; deleting whichever one is null does nothing.
    if (dump == nullptr || image == nullptr) {
        delete dump;
        delete[] image;
        return nullptr;
    }
    buildConfigImage(line, interfaces, image);
    // Only bank 0 is filled, and a Count of 1 makes ovkOS_FreeConfigDump release only Data[0].
    dump->Count = 1;
    dump->Data[0] = image;
    dump->Size[0] = uint32_t(size);
    return dump;
}

// The checks both address conversions make before converting; a model without TCP/IP
// settings has nothing to convert and succeeds.
template <typename Convert>
int32_t convertAddresses(const void* extParams, int32_t extSize, const void* data, Convert convert)
{
    const OsModel& m = model();
    // -2 means the call is refused: either the model only answers queries, or no TMBData was
    // given.
    if (m.queriesOnly || data == nullptr)
        return -2;
    if (m.tcpInterfaces == 0)
        return 0;
    // The size must match exactly, for example 64 for two interfaces, whereas SetupExtParams and
    // ExtParamsToStr accept a larger block.
    if (extParams == nullptr || extSize != ifaceBlockSize())
        return -2;
    convert(m.tcpInterfaces);
    return 0;
}

// The buffer rules of the text export: with a length of 0 only the length needed
// (NUL included) is told; a short buffer gets what fits, cut and NUL-terminated.
int32_t putText(const std::string& text, int32_t bufferLength, char* buffer)
{
    // For "abc", needed is 4.
    const int32_t needed = int32_t(text.size()) + 1;
    if (bufferLength == 0)
        return needed;
    // This check comes after the length query, so a query may pass a null buffer.
    if (buffer == nullptr || bufferLength < 0)
        return -2;
    // For "abc" with bufferLength 3, "ab" and a NUL are written and 3 is returned. With
    // bufferLength 1, only the NUL is written.
    if (bufferLength < needed) {
        std::memcpy(buffer, text.data(), size_t(bufferLength - 1));
        buffer[bufferLength - 1] = '\0';
        return bufferLength;
    }
    std::memcpy(buffer, text.c_str(), size_t(needed));
    return needed;
}
} // namespace

OVK_EXPORT int32_t ovkLibId()
{
    return kOvkLibIdLeadBlock;
}

// 0 means *params belongs to the caller until ovkOS_FreeParams. -1 means memory ran out or the
// text conversion threw. -2 means no pointer was given.
OVK_EXPORT int32_t ovkOS_GetParams(TOSParams** params)
{
    if (params == nullptr)
        return -2;
    try {
        *params = newParams();
    } catch (...) {
        *params = nullptr;
    }
    return *params != nullptr ? 0 : -1;
}

OVK_EXPORT int32_t ovkOS_FreeParams(TOSParams** params)
{
    if (params == nullptr)
        return -2;
    // A null *params is accepted, and the pointer is reset afterwards, so a second call does
    // nothing.
    if (*params != nullptr) {
        freeParams(*params);
        *params = nullptr;
    }
    return 0;
}

OVK_EXPORT int32_t ovkOS_GetMBType()
{
    return model().mbType;
}

OVK_EXPORT int32_t ovkOS_MakeConfigDump(const TLineConfig* line, TConfigDump** dump)
{
    if (dump == nullptr || model().queriesOnly)
        return -2;
    *dump = nullptr;
    // *dump is already null, so every later -2 leaves the caller with no dump. ExtParams may be
    // null only when ExtSize is 0 or less.
    if (line == nullptr || line->Cards == nullptr || (line->ExtSize > 0 && line->ExtParams == nullptr))
        return -2;
    // An invalid card configuration is rejected with -2 before anything is allocated.
    if (!configCountsFit(line->Cards))
        return -2;
    try {
        *dump = newConfigDump(*line);
    } catch (...) {
        *dump = nullptr;
    }
    return *dump != nullptr ? 0 : -1;
}

OVK_EXPORT int32_t ovkOS_FreeConfigDump(TConfigDump** dump)
{
    if (dump == nullptr || model().queriesOnly)
        return -2;
    if (*dump != nullptr) {
        TConfigDump* d = *dump;
        // The loop is also bounded by kConfigDumpBanks, so a Count larger than the arrays never
        // indexes past Data or Size.
        for (int32_t i = 0; i < d->Count && i < kConfigDumpBanks; ++i) {
            delete[] d->Data[i];
            d->Data[i] = nullptr;
            d->Size[i] = 0;
        }
        d->Count = 0;
        delete d;
        *dump = nullptr;
    }
    return 0;
}

OVK_EXPORT int32_t ovkOS_SetupExtParams(int32_t extSize, uint8_t* extParams, void* hostWindow)
{
    const OsPlugin& plugin = thisOsPlugin();
    if (plugin.model.queriesOnly)
        return -2;
    // A model without a dialog succeeds and leaves the block untouched. Otherwise the dialog's
    // result is passed through: 0 for OK, 1 for cancel, -1 when no dialog could be made.
    if (plugin.runDialog == nullptr)
        return 0;
    if (extParams == nullptr || extSize < ifaceBlockSize())
        return -2;
    try {
        return plugin.runDialog(extParams, plugin.model.tcpInterfaces, hostWindow);
    } catch (...) {
        return -1;
    }
}

OVK_EXPORT int32_t ovkOS_ExtDataToMBData(const uint8_t* extParams, int32_t extSize, TMBData* data)
{
    return convertAddresses(extParams, extSize, data,
                            [&](int interfaces) { extToMBData(extParams, interfaces, *data); });
}

OVK_EXPORT int32_t ovkOS_MBDataToExtData(uint8_t* extParams, int32_t extSize, const TMBData* data)
{
    return convertAddresses(extParams, extSize, data,
                            [&](int interfaces) { mbDataToExt(*data, interfaces, extParams); });
}

OVK_EXPORT int32_t ovkOS_ExtParamsToStr(int32_t extSize, const uint8_t* extParams, int32_t bufferLength,
                                        char* buffer)
{
    const OsModel& m = model();
    // A negative length would let the text run past the buffer.
    if (m.queriesOnly || bufferLength < 0)
        return -2;
    // A model without TCP/IP settings returns 0 with an empty string, not the length 1 that
    // putText would report.
    if (m.tcpInterfaces == 0) {
        if (buffer != nullptr && bufferLength > 0)
            buffer[0] = '\0';
        return 0;
    }
    if (extParams == nullptr || extSize < ifaceBlockSize())
        return -2;
    try {
        // The text is converted to Windows-1251 before the buffer rules apply, so the needed
        // length counts one byte per Cyrillic letter instead of two.
        return putText(platform::utf8ToCp1251(extParamsText(extParams, m.tcpInterfaces)), bufferLength, buffer);
    } catch (...) {
        return -1;
    }
}
