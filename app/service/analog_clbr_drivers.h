#pragma once
// The calibration drivers of KAM-3 and KAN-3 channels: calibration mode through the link
// worker, the dialog, then the coefficients written with their date or the working mode
// restored, and the calibration in the log.
#include <QString>
#include <functional>
#include <optional>

#include "app/service/chanservice.h"
#include "app/service/chanservice_step.h"
#include "app/service/clbrlog.h"

namespace service {

// The dialog as a driver runs it: true on OK, false otherwise, nothing when it could not be
// made (the error has then been shown).
using TKAM3ClbrDialog =
    std::function<std::optional<bool>(const QString& caption, int reg, TClbrLogRecord* record, int slot)>;
using TKAN3ClbrDialog = std::function<std::optional<bool>(const _TKAN3prm& prm)>;

// reg: the position's first input register. The record is the main window's, filled by the
// dialog and logged on success. Returns the driver result of the channel-service frame.
int ClbrChanKAM3(const TChanLink& link, TClbrLog& log, TClbrLogRecord& record, const QString& caption, int reg,
                 int slot, const TKAM3ClbrDialog& dialog);

// prm.Data is pointed at the driver's own channel record before the dialog runs.
int ClbrChanKAN3(const TChanLink& link, TClbrLog& log, _TKAN3prm prm, const TKAN3ClbrDialog& dialog);

} // namespace service
