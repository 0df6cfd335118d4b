// The exports of ovkUploader_RTU and ovkUploader_TCP: one source, built once per link
// (ZELK_UPLOAD_TRANSPORT 1 or 2).
#include <QPointer>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "leadblock/ovkos.h"
#include "platform/cp1251.h"
#include "uploader/access_word.h"
#include "uploader/ovkupload.h"
#include "uploader/rtu_link.h"
#include "uploader/tcp_link.h"
#include "uploader/uploaderform.h"

#ifndef ZELK_UPLOAD_TRANSPORT
#error "ZELK_UPLOAD_TRANSPORT selects the link: 1 RTU, 2 TCP"
#endif

#define ZELK_EXPORT extern "C" __attribute__((visibility("default")))

using uploader::TfLoader;

// The form, exported as data under this name; none while no form exists.
extern "C" {
__attribute__((visibility("default"))) TfLoader* _fLoader = nullptr;
}

namespace {

constexpr int kTransport = ZELK_UPLOAD_TRANSPORT;
static_assert(kTransport == uploader::TransportRtu || kTransport == uploader::TransportTcp);

const char* const kDescription = kTransport == uploader::TransportRtu
    ? "Modbus RTU|Для связи с OVK-N2 используется протокол Modbus RTU (интерфейс - COM-порт)"
    : "Modbus TCP|Для связи с OVK-N2 используется протокол Modbus TCP (интерфейс - TCP/IP)";

// Tests run the plug-in with a short reboot wait; the product waits the block's real restart time.
int environmentNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : fallback;
}

// Engine and link outlive the forms: the engine keeps its busy-poll flag and the TCP link
// its transaction counter from one upload to the next while the plug-in is loaded.
uploader::UploadBackend& backend()
{
    static std::unique_ptr<uploader::BlockTransport> link = [] () -> std::unique_ptr<uploader::BlockTransport> {
        if (kTransport == uploader::TransportRtu)
            return std::make_unique<uploader::RtuLink>();
        return std::make_unique<uploader::TcpLink>(uploader::kLoaderTcpPort);
    }();
    static uploader::BlockProgrammer engine(uploader::accessWord());
    static uploader::UploadBackend backend{&engine, link.get(),
                                           environmentNumber("ZELK_UPLOADER_REBOOT_WAIT_MS", 30000)};
    return backend;
}

QPointer<TfLoader> g_form;

TfLoader* makeForm(QWidget* hostWnd)
{
    // The host window owns the form's window; in Qt both links attach it the same way.
    auto* form = new TfLoader(backend(), hostWnd);
    form->setWindowFlag(Qt::Window);
    g_form = form;
    _fLoader = form;
    QObject::connect(form, &QObject::destroyed, [form] {
        if (_fLoader == form) _fLoader = nullptr;  // a form freed late may have a successor
    });
    return form;
}

} // namespace

ZELK_EXPORT int32_t ovkLibId() { return kOvkLibIdUploader; }

ZELK_EXPORT int32_t ovkUpload_Id() { return kTransport; }

ZELK_EXPORT int32_t ovkUpload_Descript(int32_t* size, char* buffer)
{
    const std::string text = platform::utf8ToCp1251(kDescription);
    const auto length = int32_t(text.size());
    if (!size || !buffer)
        return length + 1;
    if (*size <= 0)
        return -2;
    const int32_t m = std::min(*size, length + 1);
    std::memcpy(buffer, text.data(), size_t(m - 1));
    buffer[m - 1] = '\0';
    *size = m;
    return m;
}

ZELK_EXPORT QWidget* ovkUpload_GetForm(const TConfigDump* dump, QWidget* hostWnd, QWidget** formWnd,
                                       uint16_t blockType, int32_t rtuAddr, int32_t comPort, int32_t baudCode,
                                       const char* ipAddr, uint8_t newRtuAddr, uint8_t rs485Baud, uint8_t rs232Baud)
{
    TfLoader* form = g_form ? g_form.data() : makeForm(hostWnd);
    if (!form)
        return nullptr;
    if (form->parentWidget() != hostWnd)
        form->setParent(hostWnd, form->windowFlags() | Qt::Window);
    form->UploadDump = dump;
    form->ExpectedType = blockType;
    form->PrepareEmbedded(kTransport, uploader::KindConfiguration, rtuAddr, comPort, baudCode,
                          QString::fromLatin1(ipAddr ? ipAddr : ""), newRtuAddr, rs485Baud, rs232Baud);
    if (formWnd)
        *formWnd = form;
    return form->panel();
}

ZELK_EXPORT void ovkUpload_FreeForm()
{
    if (TfLoader* form = g_form.data()) form->Free();
    g_form = nullptr;
    _fLoader = nullptr;
}

ZELK_EXPORT int32_t ovkUpload_Do(const TConfigDump* dump, QWidget* hostWnd)
{
    // One form at a time: the embedded one must be freed first.
    if (g_form)
        return -1;
    TfLoader* form = makeForm(hostWnd);
    form->UploadDump = dump;
    form->ExpectedType = uploader::kNoTypeCheck;
    form->PrepareModal(kTransport, uploader::KindConfiguration);
    form->exec();
    ovkUpload_FreeForm();
    return 0;
}
