// Every leading-block plug-in's exports with any records, through the library boundary as
// the host calls them: the line description with any cards, any extended-parameter block of
// any size, any address record and any text buffer. Buffers are exactly as large as the
// sizes handed over, so a read or write past them is caught.
#include "tests/fuzz/fuzz_input.h"
#include "tests/leadblock/os_plugin_exports.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct Plugin : OsPluginExports {
    platform::DynamicLibrary library;

    explicit Plugin(const char* name)
    {
        std::string error;
        if (!library.load(std::string(ZELK_FUZZ_PLUGIN_DIR) + "/" + name + ".so", &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            fuzz::fail("the plug-in loads");
        }
        bind(library);
        fuzz::check(bound(), "every export is there");
    }
};

// Loaded once and kept to the end of the process, as the host keeps them while it runs.
std::vector<std::unique_ptr<Plugin>>& plugins()
{
    static auto* all = [] {
        auto* loaded = new std::vector<std::unique_ptr<Plugin>>;
        for (const char* name : {"ovkOS_MBTCP2_ksm3_6", "ovkOS_MBTCP_ksm8", "ovkOS_RTU_kno5", "ovkOS_RTU_klr27",
                                 "ovkOS_MBTCP_klrn6_dun"})
            loaded->push_back(std::make_unique<Plugin>(name));
        return loaded;
    }();
    return *all;
}

// A register count as the host may hand it: mostly what blocks have, sometimes anything.
int32_t count(fuzz::Input& in)
{
    const uint8_t how = in.byte();
    return how < 0xF0 ? how % 64 : int32_t(in.dword());
}

// An extended-parameter block of exactly the size handed over, the plug-in's own or any.
std::vector<uint8_t> extBlock(fuzz::Input& in, int32_t ownSize)
{
    const int32_t size = in.flag() ? ownSize : in.below(200);
    std::vector<uint8_t> ext(size_t(std::max(size, 0)));
    for (uint8_t& b : ext)
        b = in.byte();
    return ext;
}

void makeDump(fuzz::Input& in, Plugin& plugin, int32_t ownSize)
{
    TCardParams cards[16] = {};
    for (TCardParams& card : cards) {
        card.Type = in.word();
        card.InRegCount = count(in);
        card.OutRegCount = count(in);
    }
    std::vector<uint8_t> ext = extBlock(in, ownSize);
    uint16_t head = in.word();
    TLineConfig line{};
    line.Cards = cards;
    line.HeadWord = in.flag() ? &head : nullptr;
    line.ExtSize = int32_t(ext.size());
    line.ExtParams = ext.empty() ? nullptr : ext.data();
    TConfigDump* dump = nullptr;
    const int32_t result = plugin.makeConfigDump(&line, &dump);
    fuzz::check(result == 0 || result == -1 || result == -2, "one of the export's results");
    fuzz::check((result == 0) == (dump != nullptr), "a dump exactly when it succeeds");
    if (dump != nullptr) {
        fuzz::check(dump->Count == 1 && dump->Data[0] != nullptr, "one bank");
        fuzz::check(dump->Size[0] == 288 || dump->Size[0] == 320, "an image of the model's size");
        // The whole image is read, as the uploader reads it: a short allocation shows here.
        std::vector<uint8_t> image(dump->Data[0], dump->Data[0] + dump->Size[0]);
        int64_t inTotal = 0;
        for (const TCardParams& card : cards)
            inTotal += card.InRegCount;
        fuzz::check(inTotal >= 0 && inTotal <= 0xFFFF, "counts beyond the block's fields are refused");
        int64_t outStart = inTotal;
        for (const TCardParams& card : cards) {
            fuzz::check(outStart <= 0xFFFF, "every output area starts within the block's fields");
            outStart += card.OutRegCount;
        }
    }
    fuzz::check(plugin.freeConfigDump(&dump) == 0 || result != 0, "a dump is handed back");
    fuzz::check(dump == nullptr, "the dump pointer is cleared");
}

void convert(fuzz::Input& in, Plugin& plugin, int32_t ownSize)
{
    std::vector<uint8_t> ext = extBlock(in, ownSize);
    TMBData data{};
    auto* raw = reinterpret_cast<uint8_t*>(&data);
    for (size_t k = 0; k < sizeof data; ++k)
        raw[k] = in.byte();
    const int32_t size = int32_t(ext.size());
    const int32_t result = in.flag() ? plugin.extDataToMBData(ext.empty() ? nullptr : ext.data(), size, &data)
                                     : plugin.mbDataToExtData(ext.empty() ? nullptr : ext.data(), size, &data);
    fuzz::check(result == 0 || result == -2, "one of the export's results");
}

void text(fuzz::Input& in, Plugin& plugin, int32_t ownSize)
{
    std::vector<uint8_t> ext = extBlock(in, ownSize);
    const int32_t length = in.below(300);
    std::unique_ptr<char[]> buffer(length > 0 ? new char[size_t(length)] : nullptr);
    const int32_t result =
        plugin.extParamsToStr(int32_t(ext.size()), ext.empty() ? nullptr : ext.data(), length, buffer.get());
    fuzz::check(result >= -2, "one of the export's results");
    if (result > 0 && length > 0) {
        fuzz::check(result <= length, "the text fits the buffer");
        fuzz::check(buffer[size_t(result - 1)] == '\0', "the text ends in its NUL");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    Plugin& plugin = *plugins()[size_t(in.below(int(plugins().size())))];
    TOSParams* params = nullptr;
    fuzz::check(plugin.getParams(&params) == 0 && params != nullptr, "the model's description");
    const int32_t ownSize = params->ExtSize;
    fuzz::check(ownSize >= 0 && (ownSize == 0 || params->ExtParams != nullptr), "an extended block as described");
    fuzz::check(params->TypeCount >= 0 && (params->TypeCount == 0 || params->Types != nullptr), "types as described");
    for (int round = 0; round < 8 && !in.empty(); ++round) {
        switch (in.byte() % 3) {
        case 0: makeDump(in, plugin, ownSize); break;
        case 1: convert(in, plugin, ownSize); break;
        default: text(in, plugin, ownSize); break;
        }
    }
    fuzz::check(plugin.freeParams(&params) == 0 && params == nullptr, "the description is handed back");
    return 0;
}
