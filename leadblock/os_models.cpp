/*
 * Builds each leading-block model's data once, on first call, as a function-local static. ExtSize
 * is 32 bytes, one TTcpIpExtParams, for each interface the image reserves: 64 for the
 * two-interface KSM-3-6 and 32 for the rest.
 */
#include "leadblock/os_model.h"

#include "leadblock/ovkos.h"

const OsModel& osModelKsm3_6()
{
    static const OsModel model{5, "KSM-3-6", "OVK-N2 MBTCP-2",
        "ОС для блока KSM-3-6. Интерфейсы связи: Modbus TCP - 2 линии, Modbus RTU. "
        "Поддерживается только стандартный ввод-вывод",
        {5}, {}, {1, 2}, 64, kMbTypeBase | kMbTypeTcpIp2, 2, false};
    return model;
}

const OsModel& osModelKsm8()
{
    static const OsModel model{6, "KSM-8", "OVK-N2 MBTCP",
        "ОС для блока KSM-8. Интерфейсы связи: Modbus TCP, Modbus RTU - 2 линии. "
        "Поддерживается только стандартный ввод-вывод",
        {6}, {}, {1, 2}, 32, kMbTypeBase | kMbTypeTcpIp1, 1, false};
    return model;
}

const OsModel& osModelKno5()
{
    // The extra types are the meter counter cards the model also serves (bytes 00 10 00 11).
    static const OsModel model{4, "KNO-5", "OVK-N2 RTU modem",
        "ОС для блока KNO-5. Интерфейс связи: Modbus RTU. Поддерживается только стандартный ввод-вывод"
        " и нестандартные счетные карты электросчетчика",
        {4}, {0x1000, 0x1100}, {1}, 32, kMbTypeBase, 0, false};
    return model;
}

const OsModel& osModelKlr27()
{
    // OS code 1 and block type 48 are separate fields; leading.cpp takes types.front() as the card
    // type.
    static const OsModel model{1, "KLR-27", "OVK-N2 RTU",
        "ОС для блока KLR-27. Интерфейс связи: Modbus RTU. Поддерживается только стандартный ввод-вывод",
        {48}, {}, {1}, 32, kMbTypeBase, 0, false};
    return model;
}

const OsModel& osModelKlrN6()
{
    // The mbType claims one TCP/IP interface, but tcpInterfaces is 0, uploaders is empty and
    // queriesOnly is set, so this model's interface is neither edited nor converted and the model
    // answers only the queries.
    static const OsModel model{9, "KLR-N6", "OVK-N2 MBTCP",
        "ОС для блока KLR-N6. Интерфейсы связи: Modbus TCP. Поддерживается только стандартный ввод-вывод",
        {11}, {}, {}, 32, kMbTypeBase | kMbTypeTcpIp1, 0, true};
    return model;
}
