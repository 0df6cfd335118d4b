// The plug-in host's checks on the records a plug-in hands it, with any bytes: a block
// description with a channel table of exactly the rows it claims (or one row where it claims
// more than any table holds, which must be refused before the table is read), and a
// leading-block description with arrays of exactly their counts. What passes is safe to use,
// and the text fields are never read past their arrays.
#include "app/main/plugin_records.h"
#include "tests/fuzz/fuzz_input.h"

#include <memory>
#include <vector>

namespace {

constexpr int32_t kRowsHeld = 300;  // tables up to this many rows are built whole

template <typename T>
void fill(fuzz::Input& in, T& record)
{
    auto* bytes = reinterpret_cast<uint8_t*>(&record);
    for (size_t k = 0; k < sizeof record; ++k)
        bytes[k] = in.byte();
}

int32_t count(fuzz::Input& in)
{
    const uint8_t how = in.byte();
    if (how < 0xE0)
        return how % 40;
    if (how < 0xF0)
        return 65535 + (how & 3) - 1;
    return int32_t(in.dword());
}

void card(fuzz::Input& in)
{
    TCardParams params;
    fill(in, params);
    params.ChanCount = count(in);
    params.InChanCount = count(in);
    params.OutChanCount = count(in);
    params.InRegCount = count(in);
    params.OutRegCount = count(in);
    params.Type = in.flag() ? kTypeByInChannels : params.Type;
    const int32_t rows = params.ChanCount >= 0 && params.ChanCount <= kRowsHeld ? params.ChanCount : 1;
    std::unique_ptr<TChanParams[]> chans(rows > 0 ? new TChanParams[size_t(rows)] : nullptr);
    for (int32_t i = 0; i < rows; ++i) {
        fill(in, chans[size_t(i)]);
        if (in.flag())
            chans[size_t(i)].RegOffset %= 70000;
    }
    params.Chans = in.byte() == 0xFF ? nullptr : chans.get();
    if (params.ChanCount > kRowsHeld && params.ChanCount <= kMaxRecordCount)
        return;  // a table this long is not built here

    const bool usable = CardParamsUsable(&params);
    (void)RecordText(params.Name);
    (void)RecordText(params.Description);
    if (!usable)
        return;
    for (int32_t c : {params.ChanCount, params.InChanCount, params.OutChanCount, params.InRegCount, params.OutRegCount})
        fuzz::check(c >= 0 && c <= kMaxRecordCount, "a usable block's counts are within 16 bits");
    fuzz::check(params.ChanCount == 0 || params.Chans != nullptr, "a usable block has its channel table");
    fuzz::check(params.Type != kTypeByInChannels || params.InChanCount > 0, "type 68 has input channels");
    for (int32_t i = 0; i < params.ChanCount; ++i) {
        fuzz::check(params.Chans[i].RegOffset <= uint32_t(kMaxRecordCount), "a usable channel's register fits");
        (void)RecordText(params.Chans[i].Name);
    }
}

void leading(fuzz::Input& in)
{
    TOSParams params;
    fill(in, params);
    params.TypeCount = count(in);
    params.ExtraTypeCount = count(in);
    params.UploaderCount = count(in);
    params.ExtSize = in.flag() ? in.below(200) - 20 : count(in);
    const auto array = [&](int32_t n) { return std::vector<uint16_t>(size_t(std::clamp(n, 0, kRowsHeld))); };
    std::vector<uint16_t> types = array(params.TypeCount), extra = array(params.ExtraTypeCount),
                          uploaders = array(params.UploaderCount);
    std::vector<uint8_t> ext(size_t(std::clamp(params.ExtSize, 0, kRowsHeld)));
    params.Types = in.flag() ? nullptr : types.data();
    params.ExtraTypes = in.flag() ? nullptr : extra.data();
    params.Uploaders = in.flag() ? nullptr : uploaders.data();
    params.ExtParams = in.flag() ? nullptr : ext.data();
    const bool usable = OSParamsUsable(&params);
    (void)RecordText(params.OsName);
    (void)RecordText(params.Description);
    if (!usable)
        return;
    fuzz::check(params.ExtSize >= 0 && params.ExtSize <= kMaxExtSize, "the extended block fits the file's buffer");
    for (auto [n, p] : {std::pair<int32_t, const void*>{params.TypeCount, params.Types},
                        {params.ExtraTypeCount, params.ExtraTypes},
                        {params.UploaderCount, params.Uploaders},
                        {params.ExtSize, params.ExtParams}})
        fuzz::check(n >= 0 && (n == 0 || p != nullptr), "a usable description has its arrays");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    fuzz::check(!CardParamsUsable(nullptr) && !OSParamsUsable(nullptr), "no record is unusable");
    if (in.flag())
        card(in);
    else
        leading(in);
    return 0;
}
