#pragma once
// The plug-in host: loads every library of the program's folder once, tells the three
// kinds apart by ovkLibId, binds their exports into the tables the rest of the main window
// reads, and unloads them at shutdown.
//
// Libraries that link Qt (the uploaders, the leading-block plug-ins with a settings dialog)
// stay mapped until the process ends: their records are still handed back and their slots
// emptied in the usual order, but the library itself is never unmapped, because Qt may keep
// pointers into it that outlive any widget the plug-in made (its meta-object and meta-type
// registrations, vtables of objects awaiting deferred deletion, queued events). Libraries
// that do not reach Qt are unloaded as usual.
//
// How the main window uses it (TForm1 holds one TPluginHost; its tables are the members
// the window reads by their names, e.g. FHost.FCardParams[i], FHost.FUploaders):
//   WMLoadLibs:  FHost.LoadLibs(platform::programDirectory());
//                if (!FHost.StartupComplete()) { FHost.UnloadLibs(); ...log line, message, quit }
//                for (const TBlockMenuItem& item : FHost.BlockMenuItems()) ...one item per library index
//   FindOSLib(withIp):
//                const TOSLibMatch match = FHost.FindOSLib(LineSlots[0], withIp);
//                FIpCapable = match.IpCapable; FRtuCapable = match.RtuCapable;
//                if (match.RtuCapable && FSessionUp && !FModeSwitch) {
//                    FRtuChanged = false;
//                    const TRtuParamsToWrite p = RtuParamsFromLink(FLinkType, FRtuAddr, FBaudCode);
//                    FNewRtuAddr = p.NewRtuAddr; FRS485Baud = p.RS485Baud; FRS232Baud = p.RS232Baud;
//                }
//                return match.Index;
//   line view, configuration reader: FHost.CardLibIndex(type) (-1: unknown to the program)
//   FormClose:   FHost.UnloadLibs();
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "app/main/line_model.h"
#include "iocard/ovkcard.h"
#include "leadblock/ovkos.h"
#include "platform/dynamic_library.h"
#include "uploader/ovkupload.h"

// A loaded library, owned by the table entry that holds it.
using TModuleHandle = platform::DynamicLibrary*;

inline constexpr int kMaxCardLibs = 1024;
inline constexpr int kMaxOSLibs = 100;
inline constexpr int kMaxUploaders = 10;

// The loaded uploaders, handed whole to the upload dialog.
struct TUploaderTable {
    int32_t Count;                              // at most 10
    TModuleHandle Libs[kMaxUploaders];
    int32_t Ids[kMaxUploaders];                 // ovkUpload_Id: 1 Modbus RTU, 2 Modbus TCP
    TOvkUploadGetForm GetForm[kMaxUploaders];
    TOvkUploadFreeForm FreeForm[kMaxUploaders];
};
static_assert(offsetof(TUploaderTable, Libs) == sizeof(void*));
static_assert(sizeof(void*) != 4 || sizeof(TUploaderTable) == 164);
static_assert(sizeof(void*) != 4 || offsetof(TUploaderTable, Ids) == 44);
static_assert(sizeof(void*) != 4 || offsetof(TUploaderTable, GetForm) == 84);
static_assert(sizeof(void*) != 4 || offsetof(TUploaderTable, FreeForm) == 124);

// A block menu entry; its position in the menu is its plug-in's library index.
struct TBlockMenuItem {
    QString Caption;  // TCardParams.Name
    QString Hint;     // TCardParams.Description
    bool Visible;     // false for the type codes 10 to 13
};

// The leading-block plug-in that serves the line, and what its block offers.
struct TOSLibMatch {
    int32_t Index = -1;       // into the FOS tables; -1 none
    bool IpCapable = false;   // asked with withIp, and the model has one or two TCP/IP interfaces
    bool RtuCapable = false;  // the block has Modbus RTU parameters (type codes 6 and 7)
};

// The Modbus RTU parameters to write, taken from the running link's settings: over Modbus
// TCP (link type 200 and above) address 1 at 38400 baud; over Modbus RTU the link's address,
// and 1200 baud (code 1) on both ports exactly when the link runs at 1200 baud (speed code 3).
struct TRtuParamsToWrite {
    uint8_t NewRtuAddr;
    uint8_t RS485Baud;
    uint8_t RS232Baud;
};
TRtuParamsToWrite RtuParamsFromLink(int32_t linkType, uint8_t rtuAddr, uint8_t baudCode);

// Whether a file is the calibration library "Calibrate.dll" (here Calibrate.so), in any letter case.
bool IsCalibrationLibrary(const std::string& path);

struct TPluginHost {
    TPluginHost() = default;
    ~TPluginHost();
    TPluginHost(const TPluginHost&) = delete;
    TPluginHost& operator=(const TPluginHost&) = delete;

    // Loads every library of the folder in the order platform::listLibraries gives them.
    void LoadLibs(const std::string& folder);
    // The same for the given files in the given order.
    void LoadLibs(const std::vector<std::string>& files);
    // Every kind present and the calibration library found: the program may run.
    bool StartupComplete() const;
    // Hands every record back to its own plug-in and unloads it, the block descriptions
    // first, then the leading blocks, then the uploaders, each kind last loaded first.
    void UnloadLibs();

    // Library index of the first loaded block description of the type code; -1 none.
    int32_t CardLibIndex(int32_t type) const;
    // The first leading-block plug-in, in load order, that serves the block in position 0.
    TOSLibMatch FindOSLib(const TLineSlot& slot0, bool withIp) const;
    // One entry per block description, in library index order.
    std::vector<TBlockMenuItem> BlockMenuItems() const;

    int32_t FCardLibCount = 0;
    TModuleHandle FCardLibs[kMaxCardLibs] = {};
    TCardParams* FCardParams[kMaxCardLibs] = {};
    TOvkCardFreeParams FCardFreeParams[kMaxCardLibs] = {};

    int32_t FOSLibCount = 0;
    TModuleHandle FOSLibs[kMaxOSLibs] = {};
    TOSParams* FOSParams[kMaxOSLibs] = {};
    int32_t FOSMBType[kMaxOSLibs] = {};
    TOvkOSMakeConfigDump FOSMakeConfigDump[kMaxOSLibs] = {};
    TOvkOSFreeConfigDump FOSFreeConfigDump[kMaxOSLibs] = {};
    TOvkOSFreeParams FOSFreeParams[kMaxOSLibs] = {};
    TOvkOSSetupExtParams FOSSetupExtParams[kMaxOSLibs] = {};
    TOvkOSExtDataToMBData FOSExtDataToMBData[kMaxOSLibs] = {};
    TOvkOSMBDataToExtData FOSMBDataToExtData[kMaxOSLibs] = {};

    TUploaderTable FUploaders = {};
    bool FCalibrateFound = false;

private:
    bool TablesHaveRoom() const;
    void LoadLib(const std::string& path);
    bool AddOSLib(platform::DynamicLibrary& library);
    bool AddUploader(platform::DynamicLibrary& library);
    bool AddCardLib(platform::DynamicLibrary& library);
};
