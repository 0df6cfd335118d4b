#pragma once
// What the upload dialog decides without its widgets: which uploader forms it makes, and what
// the shown form's state answer means for its Close button and for closing.
#include <QString>
#include <cstdint>
#include <initializer_list>

#include "app/main/plugin_host.h"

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

    // An upload runs while any form made answers WM_UPLOAD_STATE with 0: from its Start until
    // its end has been handled, the reboot wait included.
    static bool Running(std::initializer_list<int> answers);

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
    // shown form's last upload succeeded.
    static TClose OnClose(bool running, int shownAnswer);
};

namespace UploaderTexts {
inline const QString Caption = QStringLiteral("Запись конфигурации");
inline const QString Group = QStringLiteral(" Тип подключения ");
inline const QString Com = QStringLiteral("&COM-порт");
inline const QString Tcp = QStringLiteral("&TCP/IP");
inline const QString Close = QStringLiteral("Закрыть");
inline const QString NoMemory = QStringLiteral("Недостаточно памяти.");
} // namespace UploaderTexts
