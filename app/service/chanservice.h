#pragma once
// The records the channel-service drivers hand to their dialogs and to the calibration log.
#include <QString>
#include <bit>
#include <cstdint>

namespace service {

// A channel record of a block kind: four-byte slots that hold single-precision values or
// 32-bit words (packed file date-times, configuration words), as the block keeps them.
template <int N>
struct TChanSlots {
    uint32_t Slots[N] = {};

    static constexpr int Count = N;
    float Single(int i) const { return std::bit_cast<float>(Slots[i]); }
    void SetSingle(int i, float value) { Slots[i] = std::bit_cast<uint32_t>(value); }
    uint32_t Word(int i) const { return Slots[i]; }
    void SetWord(int i, uint32_t value) { Slots[i] = value; }
};

// KAN-3: 0-3 ADC B, ADC C, DAC B, DAC C; 4 readiness word; 5-6 code range; 7-8 physical
// range; 9-11 errors with the new corrections (ADC, DAC, channel); 12-14 the same with the
// corrections before; 15 calibration date.
using TKAN3ChanRecord = TChanSlots<16>;
constexpr int kKAN3SlotDate = 15;
// KHT-7: B of entry e at e, C at 12 + e, errors new at 24 + e and before at 36 + e; 48 filter
// code and configuration word; 49 calibration date.
using TKHT7ChanRecord = TChanSlots<50>;
constexpr int kKHT7SlotDate = 49;
// KWT-7: 0-3 main input B, C, error new, error before; 4-7 the same for the cold junction;
// 8 filter code and configuration word; 9 calibration date.
using TKWT7ChanRecord = TChanSlots<10>;
constexpr int kKWT7SlotDate = 9;

// What a driver is given for one channel: its caption and position, the pointers into the
// exchange record, and the driver's own channel record.
template <typename TRecord>
struct TChanServicePrm {
    QString Caption;
    int Slot = 0;
    uint16_t* InRegs = nullptr;
    uint16_t* OutRegs = nullptr;
    int32_t* ErrorCount = nullptr;
    uint8_t* ExceptionReply = nullptr;
    uint8_t* SlotFault = nullptr;
    TRecord* Data = nullptr;
};

using _TKAN3prm = TChanServicePrm<TKAN3ChanRecord>;
using _TKHT7prm = TChanServicePrm<TKHT7ChanRecord>;
using _TKWT7prm = TChanServicePrm<TKWT7ChanRecord>;

} // namespace service
