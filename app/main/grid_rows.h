#pragma once
// The rows the main window's grids show.
#include <QString>
#include <cstdint>

// A row of the block grid.
struct _TCardGridVal {
    int Image = 1;
    QString Name;
    QString Description;
};

// A row of the channel grid of modes 1 and 2.
struct _TChanGrid1Val {
    int32_t ImageIndex = 6;
    QString Name;
    QString Description;
    int32_t Register = 0;  // 1-based, as the map numbers them
    int32_t Bit = -1;      // 1..16, -1 for a word channel
};
