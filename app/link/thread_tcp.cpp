/*
 * TCP link worker: it holds the leading block's address and port, connects through its own
 * transport, and runs each exchange on its own 500-byte buffers. A failed transport posts a
 * warning and closes the connection.
 */
#include "app/link/thread_tcp.h"

#include "app/link/linkmessages.h"

#include <cstring>

Tthread_tcp::Tthread_tcp(const char* ipAddr, int32_t replyTimeout, uint16_t port, SleepFunction sleep,
                         std::shared_ptr<TOwedLine> owed)
    : TLinkThread(TcpTxBuf, TcpRxBuf, 100, 0, std::move(sleep),
                  {"Can't open MB shared memory semaphore (tcp thread), terminate", true,
                   "Can't open MB mutex (tcp thread), terminate", true},
                  std::move(owed)),
      Port(port), Socket(replyTimeout)
{
    // IpAddr starts zeroed and at most 19 bytes are copied, so it always ends in a zero byte; a
    // longer address is cut, and a null one gives an empty address.
    std::strncpy(IpAddr, ipAddr ? ipAddr : "", sizeof IpAddr - 1);
}

Tthread_tcp::~Tthread_tcp()
{
    StopThread();
}

bool Tthread_tcp::Connect()
{
    return Socket.Connect(IpAddr, Port);
}

bool Tthread_tcp::Disconnect()
{
    Socket.Disconnect();
    return true;
}

int Tthread_tcp::Transact(int length)
{
    return Socket.Transact(TcpTxBuf, length, TcpRxBuf, sizeof TcpRxBuf);
}

void Tthread_tcp::TransportFailed()
{
    PostLinkMessage(std::string("Ошибка соединения с ведущим блоком ") + IpAddr
                        + ". Возможно, режим ведущего блока не является рабочим.",
                    LinkIcon::Warning);
    // With the socket closed, every later Transact returns -1 at once until Connect is called
    // again.
    Disconnect();
}
