#pragma once
// The exports of the configuration uploader plug-ins (ovkUploader_RTU, ovkUploader_TCP),
// as the host binds them by name. Windows cross the boundary as QWidget pointers of the
// one Qt the host and the plug-ins share.
#include <cstdint>

class QWidget;
struct TConfigDump;

// The kind an uploader plug-in answers in ovkLibId.
inline constexpr int32_t kOvkLibIdUploader = 3;
// ovkUpload_Id values.
inline constexpr int32_t kUploaderRtu = 1;
inline constexpr int32_t kUploaderTcp = 2;

extern "C" {
using TOvkLibId = int32_t (*)();
using TOvkUploadId = int32_t (*)();
// Copies the Windows-1251 description "name|description"; see the buffer rules at the export.
using TOvkUploadDescript = int32_t (*)(int32_t* size, char* buffer);
// Returns the panel to embed (NULL when the form cannot be made) and puts the form window,
// to which WM_UPLOAD_STATE goes, into *formWnd.
using TOvkUploadGetForm = QWidget* (*)(const TConfigDump* dump, QWidget* hostWnd, QWidget** formWnd,
                                       uint16_t blockType, int32_t rtuAddr, int32_t comPort, int32_t baudCode,
                                       const char* ipAddr, uint8_t newRtuAddr, uint8_t rs485Baud, uint8_t rs232Baud);
using TOvkUploadFreeForm = void (*)();
using TOvkUploadDo = int32_t (*)(const TConfigDump* dump, QWidget* hostWnd);
}
