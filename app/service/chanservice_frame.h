#pragma once
// The frame of the two channel operations of the main window, calibration and channel
// parameters: it takes the channel out of live polling, hands it to the driver of its block
// kind, turns the driver's result into a message or the end of the link, and gives the
// channel back to live polling.
#include "app/link/cardcommands.h"
#include "app/link/mbsharedmemory.h"
#include "app/service/chanservice.h"
#include "app/service/chanservice_step.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace service {

using ::kTypeKAM3;
using ::kTypeKAN3;
using ::kTypeKWT7;
using ::kTypeKHT7;

// What the frames need of the main window.
class TChanFrameHost {
public:
    virtual ~TChanFrameHost() = default;
    // Writes the selection of the tree's node into the exchange record and returns a copy; all
    // bytes 0xFF when its lock failed (it has then shown the message).
    virtual TMbSelection SelectChannel() = 0;
    // Re-selects the grid's channel for block polling (target 48).
    virtual void ChanGrid0Click() = 0;
    virtual void SetChannelBusy(bool busy) = 0;
    virtual void SetChanCaption(const QString& caption) = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    virtual void StopTimer() = 0;
    virtual void StartTimer() = 0;
    // Ends the link's worker, so that nothing more goes on the line; StopLink does the rest.
    virtual void EndWorker() = 0;
    virtual void StopLink() = 0;
};

// The block and channel row an operation runs on.
struct TChanRow {
    uint16_t TypeCode = 0;
    int Slot = 0;         // position 1 to 15
    QString Name;         // the row's name in the channel grid
    uint32_t Number = 0;  // the channel number of the row in the block description
};

// The drivers of the block kinds; an empty one leaves the operation without effect.
// Each returns the driver result (kChanDone, kChanStopped, kChanLockFailed, kChanLinkFailed).
struct TChanDrivers {
    // caption, the position's first input register (11 bits), the position
    std::function<int(const QString&, uint16_t, int)> ClbrChanKAM3;
    std::function<int(_TKAN3prm)> ClbrChanKAN3;
    std::function<int(_TKHT7prm)> ClbrChanKHT7;
    std::function<int(_TKWT7prm)> ClbrChanKWT7;
    std::function<int(_TKHT7prm)> CfgChanKHT7;
    std::function<int(_TKWT7prm)> CfgChanKWT7;
};

// "Блок " + position + ", " + the row's name.
QString ChanCaption(int slot, const QString& rowName);

// The register areas an operation may use: every register the worker copies or the drivers
// read lies inside the register image. KAM-3 reads Register to Register+4; the other kinds
// the inputs I to I+8 and the outputs O to O+7. Host order.
bool Kam3RegistersUsable(uint16_t inStart);
bool ChanRegistersUsable(uint16_t inStart, uint16_t outStart);

void ClbrChanExecute(TChanFrameHost& host, const TChanLink& link, const TChanDrivers& drivers, const TChanRow& row);
void CfgChanExecute(TChanFrameHost& host, const TChanLink& link, const TChanDrivers& drivers, const TChanRow& row);

// The 3000 ms that the block needs after a KHT-7 or KWT-7 operation.
constexpr int kTempBlockSettle = 3000;

} // namespace service
