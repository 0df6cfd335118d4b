/*
 * Serial-port link worker: it hands its own request and answer buffers to the shared link thread
 * and routes each exchange, and each verdict on an answer, through the serial transport together
 * with the thread's stop flag.
 */
#include "app/link/thread_com.h"

#include "app/link/linkglobals.h"
#include "app/link/linkmessages.h"

Tthread_com::Tthread_com(uint8_t rtuAddr, int32_t timeUnit, SleepFunction sleep, std::shared_ptr<TOwedLine> owed)
    : TLinkThread(TxBuf, RxBuf, 0, rtuAddr, std::move(sleep),
                  {"Can't open MB shared memory semaphore (com thread), terminate", true,
                   "Can't open MB mutex (com thread), terminate", false},
                  std::move(owed)),
      Transport(ComHandle, timeUnit)
{
    Resume();
}

Tthread_com::~Tthread_com()
{
    // Stopping here, in the derived destructor, ends the thread before TxBuf, RxBuf and Transport
    // are destroyed; the base destructor runs only after these members are gone.
    StopThread();
}

int Tthread_com::Transact(int length)
{
    return Transport.Transact(TxBuf, length, RxBuf, StopFlag());
}

void Tthread_com::TransportFailed()
{
    PostLinkMessage("COMPORT error, terminate", LinkIcon::Error);
}

void Tthread_com::ExchangeJudged(bool answered)
{
    Transport.Judged(answered, StopFlag());
}
