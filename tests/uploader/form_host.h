#pragma once
// The host's side of the upload form, for the form's tests and the plug-in tests alike: the
// dump it hands over, the state question it asks, and its event loop while an upload runs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <vector>

#include "leadblock/ovkos.h"
#include "uploader/upload_messages.h"

namespace uploader::test {

// Pumps events until pred holds; false after timeoutMs.
template <typename Pred> bool waitFor(Pred pred, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The form's answer to WM_UPLOAD_STATE.
inline int uploadState(QObject* form)
{
    UploadStateEvent e;
    QCoreApplication::sendEvent(form, &e);
    return e.answer();
}

// A dump of one bank. Not copyable: the dump points into the bank it holds.
struct OneBankDump {
    OneBankDump() = default;
    OneBankDump(const OneBankDump&) = delete;
    OneBankDump& operator=(const OneBankDump&) = delete;

    void set(std::vector<uint8_t> bytes)
    {
        bank = std::move(bytes);
        dump = TConfigDump{1, {bank.data(), nullptr, nullptr}, {uint32_t(bank.size()), 0, 0}};
    }

    std::vector<uint8_t> bank;
    TConfigDump dump{};
};

} // namespace uploader::test
