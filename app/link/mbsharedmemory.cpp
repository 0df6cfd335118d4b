/*
 * Defines the exchange record and line-status flag, both zero at start, and builds the names of
 * the named objects with the process id, so each process gets its own.
 */
#include "app/link/mbsharedmemory.h"

#include <cstdio>
#include <unistd.h>

TMbSharedMemory MbSharedMemory{};
std::atomic<uint8_t> LineStatusRead{0};

char* GetMemorySemaphoreName(char* buffer)
{
    std::snprintf(buffer, kMbObjectNameSize, "ZELK_MEMORY_SEMAFORE_%d", static_cast<int>(getpid()));
    return buffer;
}

char* GetMbMutexName(char* buffer)
{
    std::snprintf(buffer, kMbObjectNameSize, "ZELK_MB_MUTEX_%d", static_cast<int>(getpid()));
    return buffer;
}
