#pragma once
// The configuration image: the one bank a leading-block plug-in writes into its block.
// Words are stored high byte first; the line I/O table has the layout of the line
// status block the block later reports from register 0x08A4.
#include <cstddef>
#include <cstdint>

#include "leadblock/ovkos.h"

// Image size in bytes for one or two TCP/IP interfaces (288 or 320).
size_t configImageSize(int interfaces);
// Byte offset of the line status block inside the image.
size_t configImageLineStatusOffset(int interfaces);

// Whether the sixteen card records' register counts fit the block's 16-bit fields: every
// count from 0 to 65535, the input and the output counts each summing to 65535 at most, and
// every output area's start (the input total and the outputs before it) at most 65535.
bool configCountsFit(const TCardParams* cards);

// Fills image (configImageSize bytes) from the line. line.Cards must hold sixteen records
// whose counts fit (configCountsFit), and line.ExtParams line.ExtSize bytes.
void buildConfigImage(const TLineConfig& line, int interfaces, uint8_t* image);
