#include "app/link/comtransport.h"

#include "app/link/timeunit.h"
#include "platform/serial_port.h"

int ComTransport::Transact(const uint8_t* tx, int length, uint8_t* rx, const std::atomic<bool>& stop)
{
    Port.purge();
    if (Port.write(tx, static_cast<size_t>(length)) <= 0)
        return -1;
    int received = 0;
    int wait = TimeUnitProduct(4, TimeUnit);
    while (received < kMaxAnswer && !stop.load()) {
        const int byte = Port.readByte(wait);
        if (byte < 0)
            break;
        rx[received++] = static_cast<uint8_t>(byte);
        wait = TimeUnit;
    }
    return received;
}
