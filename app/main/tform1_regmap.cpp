// The register map of the line as the window holds it, opened from the menu "&Линейка".
#include "app/main/tform1.h"

#include "app/main/line_model.h"
#include "app/main/mbreg_form.h"

void TForm1::Modbus1Click()
{
    // The map is computed from the block descriptions each time it opens, never read from a device.
    __TConfigRegisters registers[kLinePositions];
    BuildConfigRegisters(LineSlots, FHost.FCardParams, FHost.FCardLibCount, registers);
    RunModbusRegisters(this, registers);
}
