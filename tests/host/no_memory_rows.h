#pragma once
// Register map rows that cannot be allocated, as on a machine out of memory.
#include <memory>

#include "app/main/mbreg_rows.h"

class NoMemoryRows : public TModbusRegisterRows {
protected:
    std::unique_ptr<_TRegRowVal[]> AllocateRows(size_t) override { return nullptr; }
};
