#include "app/link/linkthread.h"

int TLinkThread::BuildServiceRequest(int32_t)
{
    return 0;
}

bool TLinkThread::ServiceAnswer(int32_t, int, int32_t&)
{
    return false;
}
