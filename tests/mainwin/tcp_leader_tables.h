#pragma once
// Descriptions of the leading blocks with TCP/IP interfaces, which no delivered description
// plug-in carries. The window tests build a stand-in description plug-in of each from the
// description plug-in's own source, outside the program's folder.
#include "iocard/card_tables.h"

const CardTable& cardTableTestKSM3_6();  // type 5: two TCP/IP interfaces
const CardTable& cardTableTestKSM8();    // type 6: one TCP/IP interface and Modbus RTU parameters
