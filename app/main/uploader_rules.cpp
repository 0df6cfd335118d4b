#include "app/main/uploader_rules.h"

#include "uploader/upload_messages.h"

TUploaderRules::TForms TUploaderRules::FormsToMake(const TUploaderTable& table, uint32_t mask)
{
    TForms forms;
    for (int32_t i = 0; i < table.Count && i < kMaxUploaders; ++i) {
        if ((mask & kUploadMaskTcp) && table.Ids[i] == kUploaderTcp && forms.TcpIndex < 0) forms.TcpIndex = i;
        if ((mask & kUploadMaskRtu) && table.Ids[i] == kUploaderRtu && forms.ComIndex < 0) forms.ComIndex = i;
    }
    return forms;
}

bool TUploaderRules::CloseEnabled(int answer)
{
    return answer != uploader::kUploadRunning;
}

TUploaderRules::TClose TUploaderRules::OnClose(int answer)
{
    if (answer == uploader::kUploadRunning) return TClose::Stay;
    return (answer & 2) != 0 ? TClose::Ok : TClose::Cancel;
}
