#pragma once
// What the upload dialog decides without its widgets: which uploader forms it makes, and what
// the shown form's state answer means for its Close button and for closing.
#include <QString>
#include <cstdint>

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

    // The Close button is usable while no upload runs.
    static bool CloseEnabled(int answer);
    enum class TClose { Stay, Ok, Cancel };
    // Closing with the shown form's answer: it stays open while an upload runs, and closes
    // with OK only after a successful one.
    static TClose OnClose(int answer);
};

namespace UploaderTexts {
inline const QString Caption = QStringLiteral("Запись конфигурации");
inline const QString Group = QStringLiteral(" Тип подключения ");
inline const QString Com = QStringLiteral("&COM-порт");
inline const QString Tcp = QStringLiteral("&TCP/IP");
inline const QString Close = QStringLiteral("Закрыть");
inline const QString NoMemory = QStringLiteral("Недостаточно памяти.");
} // namespace UploaderTexts
