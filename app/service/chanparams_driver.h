#pragma once
// The channel parameter drivers of KHT-7 and KWT-7 blocks: parameter mode, the channel's
// filter code and configuration word read, shown in the dialog, written with the date of the
// change, working mode again, and the change in the calibration log.
#include "app/service/chanservice.h"
#include "app/service/chanservice_step.h"

#include <QString>
#include <functional>

namespace service {

class TClbrLog;

// The dialog of the kind, run with the record whose Data holds the slots read: true on OK
// with the slots and the second text written; the first text in every case.
template <typename TPrm>
using TChanCfgDialog = std::function<bool(QString& firstText, QString& secondText, TPrm& prm)>;

int CfgChanKHT7(const TChanLink& link, TClbrLog& log, _TKHT7prm prm, const TChanCfgDialog<_TKHT7prm>& dialog);
int CfgChanKWT7(const TChanLink& link, TClbrLog& log, _TKWT7prm prm, const TChanCfgDialog<_TKWT7prm>& dialog);

} // namespace service
