/*
 * Maps interface flags to speed-list items and back; any other value means 38400 baud.
 */
#include "app/main/ksm8rtuparam_rules.h"

#include "app/link/rtu_speeds.h"

int TKsm8RtuParamRules::speedIndex(uint8_t flag)
{
    return flag == kFlag1200 ? kRtuItem1200 : kRtuItem38400;
}

uint8_t TKsm8RtuParamRules::speedFlag(int speedIndex)
{
    return speedIndex == kRtuItem1200 ? kFlag1200 : kFlag38400;
}
