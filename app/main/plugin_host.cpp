/*
 * Loads shared libraries and files each accepted one into one of three fixed tables: card
 * libraries, lead-block libraries and uploaders. The table is chosen by the value the library's
 * ovkLibId export returns. For each library the host binds the table's required exports into that
 * table's next free index and, for card and lead-block libraries, takes a parameter record from
 * the plug-in. The unique_ptr gives up the library only when it is accepted; otherwise the library
 * object is destroyed. UnloadLibs hands each record back to its own plug-in before deleting that
 * library. StartupComplete needs at least one entry in every table plus a calibration library.
 */
#include "app/main/plugin_host.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "app/main/plugin_records.h"
#include "platform/text.h"

namespace {

using Library = std::unique_ptr<platform::DynamicLibrary>;

// Link types from this value upward get fixed parameters in RtuParamsFromLink.
constexpr int32_t kLinkTypeTcp = 200;
constexpr uint8_t kBaudCode1200 = 3;

// Block types whose menu items exist but are not shown.
bool hiddenBlockType(uint16_t type)
{
    return type >= 10 && type <= 13;
}

// Qt may hold pointers into a library that reaches it (see the header): such a library
// is never unmapped once loaded.
void keepIfQt(platform::DynamicLibrary& library)
{
    if (library.symbol("qVersion") != nullptr)
        library.keepUntilExit();
}

void unloadModule(TModuleHandle& module)
{
    // The slot is nulled so a later unload cannot delete the same library twice.
    delete module;
    module = nullptr;
}

// Looks up one export into its slot; false when the library lacks it.
template <typename F>
bool bindExport(const platform::DynamicLibrary& library, const char* name, F& slot)
{
    // A missing export leaves the slot null. In the && chains below, binding stops at the first
    // miss.
    slot = library.function<F>(name);
    return slot != nullptr;
}

// Leading blocks of these type codes carry Modbus RTU parameters.
bool hasRtuParams(uint16_t type)
{
    return type == 6 || type == 7;
}

// Asks a plug-in for its record. A record the host cannot use safely is handed straight
// back to the plug-in, as if the call had failed; the caller then unloads the library.
template <typename Record, typename GetParams, typename FreeParams>
bool takeRecord(GetParams getParams, FreeParams freeParams, Record*& record, bool (*usable)(const Record*))
{
    // Reset first so a failed call leaves record null.
    record = nullptr;
    if (getParams(&record) != 0 || record == nullptr)
        return false;
    if (usable(record))
        return true;
    // The rejected record is freed through the plug-in's own free function.
    freeParams(&record);
    return false;
}

} // namespace

TRtuParamsToWrite RtuParamsFromLink(int32_t linkType, uint8_t rtuAddr, uint8_t baudCode)
{
    if (linkType >= kLinkTypeTcp)
        return {1, 0, 0};
    // Both baud fields are 1 only for code 3; every other code gives 0.
    const uint8_t baud = baudCode == kBaudCode1200 ? 1 : 0;
    return {rtuAddr, baud, baud};
}

bool IsCalibrationLibrary(const std::string& path)
{
    // With no '/', npos + 1 wraps to 0 and the whole path is the name. The comparison ignores
    // case, so "/lib/Calibrate.SO" matches.
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "calibrate.so";
}

TPluginHost::~TPluginHost()
{
    UnloadLibs();
}

void TPluginHost::LoadLibs(const std::string& folder)
{
    LoadLibs(platform::listLibraries(folder));
}

void TPluginHost::LoadLibs(const std::vector<std::string>& files)
{
    // The flag is reset so each load reports only its own files.
    FCalibrateFound = false;
    for (const std::string& path : files) {
        // Loading stops as soon as any one table is full, even if later files belong to other
        // tables.
        if (!TablesHaveRoom())
            break;
        LoadLib(path);
    }
}

bool TPluginHost::TablesHaveRoom() const
{
    return FCardLibCount < kMaxCardLibs && FOSLibCount < kMaxOSLibs && FUploaders.Count < kMaxUploaders;
}

void TPluginHost::LoadLib(const std::string& path)
{
    auto library = std::make_unique<platform::DynamicLibrary>();
    const bool loaded = library->load(path);
    if (loaded)
        keepIfQt(*library);
    if (IsCalibrationLibrary(path)) {
        FCalibrateFound = FCalibrateFound || loaded;
        // A calibration library is only noted and never enters a table.
        return;
    }
    if (!loaded)
        return;
    const auto libId = library->function<TOvkLibId>("ovkLibId");
    if (libId == nullptr)
        return;
    bool kept = false;
    switch (libId()) {
    case kOvkLibIdLeadBlock:
        kept = AddOSLib(*library);
        break;
    case kOvkLibIdUploader:
        kept = AddUploader(*library);
        break;
    case kOvkLibIdCard:
        kept = AddCardLib(*library);
        break;
    default:
        break;
    }
    if (kept)
        library.release();
}

bool TPluginHost::AddOSLib(platform::DynamicLibrary& library)
{
    // Exports are bound into index n before acceptance. On failure the count is not advanced, so
    // the next lead-block library overwrites slot n.
    const int32_t n = FOSLibCount;
    TOvkOSGetParams getParams = nullptr;
    TOvkOSGetMBType getMBType = nullptr;
    const bool bound = bindExport(library, "ovkOS_GetParams", getParams)
        && bindExport(library, "ovkOS_GetMBType", getMBType)
        && bindExport(library, "ovkOS_MakeConfigDump", FOSMakeConfigDump[n])
        && bindExport(library, "ovkOS_FreeConfigDump", FOSFreeConfigDump[n])
        && bindExport(library, "ovkOS_FreeParams", FOSFreeParams[n])
        && bindExport(library, "ovkOS_SetupExtParams", FOSSetupExtParams[n])
        && bindExport(library, "ovkOS_ExtDataToMBData", FOSExtDataToMBData[n])
        && bindExport(library, "ovkOS_MBDataToExtData", FOSMBDataToExtData[n]);
    if (!bound)
        return false;
    if (!takeRecord(getParams, FOSFreeParams[n], FOSParams[n], OSParamsUsable))
        return false;
    // The Modbus type is read only after the record has been accepted.
    FOSMBType[n] = getMBType();
    FOSLibs[n] = &library;
    FOSLibCount = n + 1;
    return true;
}

bool TPluginHost::AddUploader(platform::DynamicLibrary& library)
{
    const int32_t c = FUploaders.Count;
    TOvkUploadId uploadId = nullptr;
    // Uploaders have no parameter record, so binding their three exports is enough.
    if (!bindExport(library, "ovkUpload_Id", uploadId) || !bindExport(library, "ovkUpload_GetForm", FUploaders.GetForm[c])
        || !bindExport(library, "ovkUpload_FreeForm", FUploaders.FreeForm[c]))
        return false;
    FUploaders.Ids[c] = uploadId();
    FUploaders.Libs[c] = &library;
    FUploaders.Count = c + 1;
    return true;
}

bool TPluginHost::AddCardLib(platform::DynamicLibrary& library)
{
    const int32_t n = FCardLibCount;
    TOvkCardGetParams getParams = nullptr;
    if (!bindExport(library, "ovkCard_GetParams", getParams)
        || !bindExport(library, "ovkCard_FreeParams", FCardFreeParams[n]))
        return false;
    if (!takeRecord(getParams, FCardFreeParams[n], FCardParams[n], CardParamsUsable))
        return false;
    FCardLibs[n] = &library;
    FCardLibCount = n + 1;
    return true;
}

bool TPluginHost::StartupComplete() const
{
    // All three tables must be non-empty and a calibration library must have loaded.
    return FCardLibCount != 0 && FOSLibCount != 0 && FUploaders.Count != 0 && FCalibrateFound;
}

void TPluginHost::UnloadLibs()
{
    while (FCardLibCount > 0) {
        // The record goes back to the plug-in before its library is deleted. The count is
        // decremented first, so it then indexes the last entry.
        FCardFreeParams[FCardLibCount - 1](&FCardParams[FCardLibCount - 1]);
        --FCardLibCount;
        unloadModule(FCardLibs[FCardLibCount]);
    }
    while (FOSLibCount > 0) {
        FOSFreeParams[FOSLibCount - 1](&FOSParams[FOSLibCount - 1]);
        --FOSLibCount;
        unloadModule(FOSLibs[FOSLibCount]);
    }
    while (FUploaders.Count > 0) {
        --FUploaders.Count;
        unloadModule(FUploaders.Libs[FUploaders.Count]);
    }
}

int32_t TPluginHost::CardLibIndex(int32_t type) const
{
    for (int32_t i = 0; i < FCardLibCount; ++i)
        if (FCardParams[i]->Type == type)
            return i;
    return -1;
}

TOSLibMatch TPluginHost::FindOSLib(const TLineSlot& slot0, bool withIp) const
{
    TOSLibMatch match;
    const TCardParams* card = SlotCardParams(slot0, FCardParams, FCardLibCount);
    if (card == nullptr)
        return match;
    // The first lead-block library whose type list contains the card's type is chosen.
    for (int32_t i = 0; i < FOSLibCount && match.Index < 0; ++i) {
        const TOSParams& os = *FOSParams[i];
        if (std::find(os.Types, os.Types + os.TypeCount, card->Type) != os.Types + os.TypeCount)
            match.Index = i;
    }
    if (match.Index < 0)
        return match;
    // IP capability needs the caller's request and either TCP bit in that library's Modbus type.
    match.IpCapable = withIp && (FOSMBType[match.Index] & (kMbTypeTcpIp1 | kMbTypeTcpIp2)) != 0;
    match.RtuCapable = hasRtuParams(card->Type);
    return match;
}

std::vector<TBlockMenuItem> TPluginHost::BlockMenuItems() const
{
    std::vector<TBlockMenuItem> items;
    for (int32_t i = 0; i < FCardLibCount; ++i) {
        const TCardParams& card = *FCardParams[i];
        // Item i comes from card library i, so indexes match CardLibIndex. Types 10 to 13 still
        // produce an item, flagged false.
        items.push_back({platform::fromCp1251(QByteArrayView(RecordText(card.Name))),
                         platform::fromCp1251(QByteArrayView(RecordText(card.Description))),
                         !hiddenBlockType(card.Type)});
    }
    return items;
}
