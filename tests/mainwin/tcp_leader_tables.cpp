/*
 * Defines the two leading-block description tables declared in the header, each a function-local
 * static built on first call and returned by reference.
 */
#include "tests/mainwin/tcp_leader_tables.h"

const CardTable& cardTableTestKSM3_6()
{
    static const CardTable table(5, kRoleLeading, "KSM-3-6",
        "Ведущий блок линейки блоков ZELK, Modbus TCP - 2 линии, Modbus RTU", 0, 0, {});
    return table;
}

const CardTable& cardTableTestKSM8()
{
    static const CardTable table(6, kRoleLeading, "KSM-8",
        "Ведущий блок линейки блоков ZELK, Modbus TCP, Modbus RTU - 2 линии", 0, 0, {});
    return table;
}
