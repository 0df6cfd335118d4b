/*
 * Checks the records a plug-in hands back before the host reads them. Two local helpers test that
 * a count lies within 0..65535 and that an array exists behind a positive count. The two public
 * checks combine these helpers for each record kind and return false at the first failed test, a
 * null record included.
 */
#include "app/main/plugin_records.h"

namespace {

bool countInRange(int32_t count)
{
    return count >= 0 && count <= kMaxRecordCount;
}

// An array the record points to: a positive count needs somewhere to read from.
bool arrayPresent(int32_t count, const void* array)
{
    // A zero count accepts a null array, and a negative count fails even with an array behind it.
    return count >= 0 && (count == 0 || array != nullptr);
}

} // namespace

bool CardParamsUsable(const TCardParams* params)
{
    if (params == nullptr)
        return false;
    const TCardParams& card = *params;
    for (int32_t count : {card.ChanCount, card.InChanCount, card.OutChanCount, card.InRegCount, card.OutRegCount})
        if (!countInRange(count))
            return false;
    if (!arrayPresent(card.ChanCount, card.Chans))
        return false;
    // Only the first ChanCount entries are read, and arrayPresent has just required that table to
    // be non-null.
    for (int32_t i = 0; i < card.ChanCount; ++i)
        if (card.Chans[i].RegOffset > static_cast<uint32_t>(kMaxRecordCount))
            return false;
    // Type 68 with zero input channels is refused; every other type passes this last test.
    return card.Type != kTypeByInChannels || card.InChanCount > 0;
}

bool OSParamsUsable(const TOSParams* params)
{
    if (params == nullptr)
        return false;
    const TOSParams& os = *params;
    return arrayPresent(os.TypeCount, os.Types) && arrayPresent(os.ExtraTypeCount, os.ExtraTypes)
        && arrayPresent(os.UploaderCount, os.Uploaders) && arrayPresent(os.ExtSize, os.ExtParams)
        && os.ExtSize <= kMaxExtSize;
}
