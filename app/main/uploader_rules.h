#pragma once
// What the upload dialog decides without its widgets: which uploader forms it makes, and what
// the forms' state answers mean for its controls and for closing.
#include <QString>
#include <array>
#include <cstdint>

#include "app/main/plugin_host.h"
#include "uploader/upload_messages.h"

// The usable-uploader mask: which uploaders a configuration write offers.
inline constexpr uint32_t kUploadMaskTcp = 1;  // ovkUpload_Id 2
inline constexpr uint32_t kUploadMaskRtu = 2;  // ovkUpload_Id 1

struct TUploaderRules {
    // The table entries whose forms are made; -1 none. Of several uploaders with the same
    // identifier the first loaded is offered.
    struct TForms {
        int32_t TcpIndex = -1;
        int32_t ComIndex = -1;
    };
    static TForms FormsToMake(const TUploaderTable& table, uint32_t mask);

    // The forms' uploads as the dialog sees them through their answers to WM_UPLOAD_STATE,
    // asked every few milliseconds and on closing. An upload runs while any form answers 0:
    // from its Start until its end has been handled, the reboot wait and its boxes included,
    // so every upload is seen running: its end waits for the user to read a box (success or
    // failure), and a stop for the answer to its question. Only one upload runs at a time
    // (the connection type is fixed meanwhile), so the form last seen running, or whose
    // answer changed, is the one whose upload ended last; its answer is the dialog's result,
    // whichever form is shown.
    class TUploads {
    public:
        void Seen(const std::array<int, 2>& answers);  // the TCP form's, the COM form's
        bool Running() const;
        bool LastSucceeded() const;

    private:
        // As last seen; a form not made answers "ready".
        std::array<int, 2> answers_{uploader::kUploadReady, uploader::kUploadReady};
        int last_ = -1;  // whose upload ended last; none yet
    };

    // The dialog's controls: an offered connection type can be chosen, and the dialog closed,
    // only while no upload runs; a running upload keeps its panel in front.
    struct TControls {
        bool Tcp = false;
        bool Com = false;
        bool Close = false;
    };
    static TControls Controls(bool tcpOffered, bool comOffered, bool running);

    enum class TClose { Stay, Ok, Cancel };
    // Closing: the dialog stays open while an upload runs, and closes with OK only when the
    // upload that ended last succeeded.
    static TClose OnClose(const TUploads& uploads);
};

namespace UploaderTexts {
inline const QString Caption = QStringLiteral("Запись конфигурации");
inline const QString Group = QStringLiteral(" Тип подключения ");
inline const QString Com = QStringLiteral("&COM-порт");
inline const QString Tcp = QStringLiteral("&TCP/IP");
inline const QString Close = QStringLiteral("Закрыть");
inline const QString NoMemory = QStringLiteral("Недостаточно памяти.");
} // namespace UploaderTexts
