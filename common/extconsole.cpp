#include "common/extwin32.h"

#include "common/processspawn.h"

#include <QByteArray>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace common {
namespace {

// How often the reader looks whether it has been told to stop while no output comes.
constexpr int kStopCheckMs = 20;
constexpr size_t kReadSize = 4096;

} // namespace

TConsoleThread::TConsoleThread(int readPipe, TConsoleOutput output, uint32_t userValue)
    : readPipe_(readPipe), output_(std::move(output)), userValue_(userValue)
{
    start();
}

TConsoleThread::~TConsoleThread()
{
    Terminate();
}

void TConsoleThread::Terminate()
{
    stopped_ = true;
    wait();
}

void TConsoleThread::run()
{
    // Keeps a character split between two reads whole.
    QStringDecoder decoder(QStringDecoder::System);
    QByteArray buffer(static_cast<qsizetype>(kReadSize), Qt::Uninitialized);
    while (!stopped_) {
        pollfd entry {readPipe_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, kStopCheckMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t count = ::read(readPipe_, buffer.data(), kReadSize);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // The end of the output (every writer has closed the pipe), or a broken pipe.
        if (count <= 0)
            break;
        const QString text = decoder.decode(QByteArrayView(buffer.constData(), count));
        if (text.isEmpty() || stopped_)
            continue;
        // Handed to the thread that owns this object (the user-interface thread); dropped
        // there when the reader has been stopped meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                if (stopped_ || !output_)
                    return;
                try {
                    output_(text, userValue_);
                } catch (...) {
                    // A failing receiver must not end the capture.
                }
            },
            Qt::QueuedConnection);
    }
}

int StartConsole(const QString& commandLine, const QString& folder, TConsoleOutput output, uint32_t userValue,
                 TConsoleInfo& info)
{
    info = {};
    SpawnStreams streams;
    const int nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    streams.input = nullInput;
    if (output) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            const int error = errno;
            if (nullInput >= 0)
                ::close(nullInput);
            return error;
        }
        info.hReadPipe = ends[0];
        info.hWritePipe = ends[1];
        streams.output = info.hWritePipe;
        info.ConsoleThread = new TConsoleThread(info.hReadPipe, std::move(output), userValue);
    }
    const bool started = spawnProcess(commandLine, folder, streams, info.ProcessInfo);
    const int error = started ? 0 : errno;
    if (nullInput >= 0)
        ::close(nullInput);
    if (!started) {
        CloseConsoleHandles(info);
        return error;
    }
    // Only the child may hold the write end, or the reader would never see the output end.
    if (info.hWritePipe >= 0) {
        ::close(info.hWritePipe);
        info.hWritePipe = -1;
    }
    return 0;
}

bool CloseConsoleHandles(TConsoleInfo& info)
{
    delete info.ConsoleThread;
    info.ConsoleThread = nullptr;
    bool closed = true;
    for (int* end : {&info.hReadPipe, &info.hWritePipe}) {
        if (*end >= 0 && ::close(*end) != 0)
            closed = false;
        *end = -1;
    }
    return CloseProcessHandles(info.ProcessInfo) && closed;
}

} // namespace common
