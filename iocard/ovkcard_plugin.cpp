// The exports of an I/O block description plug-in. Every ovkCard_* library is this
// file built with its own block table, named by ZELK_CARD_TABLE.
#include <cstring>
#include <new>

#include "iocard/card_tables.h"

#define OVK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
const CardTable& ownTable()
{
    return ZELK_CARD_TABLE();
}
} // namespace

OVK_EXPORT int32_t ovkLibId()
{
    return kOvkLibIdCard;
}

OVK_EXPORT int32_t ovkCard_GetParams(TCardParams** params)
{
    if (params == nullptr)
        return -2;
    *params = nullptr;
    try {
        const CardTable& table = ownTable();
        auto* record = new (std::nothrow) TCardParams(table.params);
        // new[] of zero rows still gives a valid, freeable array: a block without
        // channels loads like any other.
        auto* chans = new (std::nothrow) TChanParams[table.chans.size()];
        if (record == nullptr || chans == nullptr) {
            delete record;
            delete[] chans;
            return -1;
        }
        if (!table.chans.empty())
            std::memcpy(chans, table.chans.data(), table.chans.size() * sizeof(TChanParams));
        record->Chans = chans;
        *params = record;
        return 0;
    } catch (...) {
        return -1;
    }
}

OVK_EXPORT int32_t ovkCard_FreeParams(TCardParams** params)
{
    if (params == nullptr)
        return -2;
    if (*params != nullptr) {
        delete[] (*params)->Chans;
        delete *params;
        *params = nullptr;
    }
    return 0;
}

OVK_EXPORT int32_t ovkCard_SetupExtParams(int32_t, void*)
{
    return 0;
}

OVK_EXPORT int32_t ovkCard_ExtParamsToStr(int32_t, const void*, int32_t bufferLength, char* buffer)
{
    if (buffer != nullptr && bufferLength > 0)
        buffer[0] = '\0';
    return 0;
}
