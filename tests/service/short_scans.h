#pragma once
// Short scans of the analog calibrations in the program's settings, so that a test through the
// window sees them end: two readings a KAM-3 point, one a KAN-3 point.
#include "app/service/clbrparams.h"
#include "app/service/kam3clbr_rules.h"
#include "app/service/kan3clbr_rules.h"

inline void SaveShortAnalogScans()
{
    service::SaveClbrParams(QString(), [](service::TClbrParamStore& store) {
        service::TKAM3Params kam3;
        kam3.MaxScanTime = 500;
        kam3.Write(store);
        service::TKAN3Params kan3;
        kan3.MaxScanTime = 250;
        kan3.Write(store);
    });
}
