#pragma once
// The calibration drivers of KHT-7 and KWT-7 channels: enter calibration mode, read the
// block's conversions, run the dialog, write the new conversions when it was confirmed, leave
// calibration mode and log the calibration.
#include <functional>

#include "app/service/chanservice.h"
#include "app/service/chanservice_step.h"

namespace service {

// The dialog gets the record with Data pointing at the driver's channel record and tells
// whether it was confirmed; the log writer gets the record as read and the one written.
using TKHT7Dialog = std::function<bool(const _TKHT7prm& prm)>;
using TKHT7Log = std::function<void(const TKHT7ChanRecord& old, const _TKHT7prm& prm)>;
using TKWT7Dialog = std::function<bool(const _TKWT7prm& prm)>;
using TKWT7Log = std::function<void(const TKWT7ChanRecord& old, const _TKWT7prm& prm)>;

// Driver results (kChanDone, kChanStopped, kChanLockFailed, kChanLinkFailed).
int ClbrChanKHT7(const TChanLink& link, _TKHT7prm prm, const TKHT7Dialog& dialog, const TKHT7Log& log);
int ClbrChanKWT7(const TChanLink& link, _TKWT7prm prm, const TKWT7Dialog& dialog, const TKWT7Log& log);

} // namespace service
