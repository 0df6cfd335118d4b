#pragma once
// The rows of the register map: one per channel of the blocks of the line, with the
// register that serves it and the bit of a discrete channel; their names, their orders and
// the sort marks. The register map window only shows what this class holds.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QString>

#include "app/grid/ex_grid_types.h"
#include "app/main/line_model.h"

// One row of the map; texts are Windows-1251, NUL-terminated, at most 99 characters.
struct _TRegRowVal {
    char BlockText[100];     // column "Блок"
    char ChannelText[100];   // column "Канал"
    char RegisterText[100];  // column "Регистр"
    char BitText[100];       // column "Бит"
    int32_t Slot;            // position 0 to 15
    int32_t Register;        // register number as shown, from 1
    int32_t Bit;             // bit number as shown, 1 to 16; 0 for a word channel
};

// The grid columns, in the order of the row's text fields.
enum TRegColumn { rcBlock, rcChannel, rcRegister, rcBit, rcCount };

// The name of a channel in the map: type 67 by its Number (CHC, PWM1..6, DOUT1..), type 65
// by its index in the block's channel table (COUNT1..), every other type by value type,
// direction and Number (DIN1, AOUT2, ...).
QString RegChannelName(int32_t blockType, const TChanParams& channel, int32_t index);

class TModbusRegisterRows {
public:
    virtual ~TModbusRegisterRows() = default;

    // Makes the rows of the register table in position and channel order, then sorts them
    // by block, ascending. False, with no rows held, when they cannot be allocated.
    bool Build(const __TConfigRegisters (&registers)[kLinePositions]);
    // Lets the rows go.
    void Clear();

    // The text of a cell while rows are held; empty outside them.
    QString CellText(int col, int row) const;
    // Sorts by the clicked column: "Блок" and "Регистр" sort, a second click on the same
    // column reverses the direction, a click on the other keeps it. False for the columns
    // that do not sort (nothing changed).
    bool HeaderClick(int sectionIndex);
    // The sort mark of a header section; the grid's proposal for the sections not sorted by.
    TGridSortDirection SortDirection(int sectionIndex, TGridSortDirection proposed) const;

    int32_t FRowCount = 0;
    std::unique_ptr<_TRegRowVal[]> FRows;
    bool FSortByBlock = true;
    bool FSortAscending = true;

protected:
    // Zeroed rows, or null when the memory cannot be had.
    virtual std::unique_ptr<_TRegRowVal[]> AllocateRows(size_t count);

private:
    void Sort();
};
