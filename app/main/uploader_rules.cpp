#include "app/main/uploader_rules.h"

#include "uploader/upload_messages.h"

#include <algorithm>

TUploaderRules::TForms TUploaderRules::FormsToMake(const TUploaderTable& table, uint32_t mask)
{
    TForms forms;
    for (int32_t i = 0; i < table.Count && i < kMaxUploaders; ++i) {
        if ((mask & kUploadMaskTcp) && table.Ids[i] == kUploaderTcp && forms.TcpIndex < 0) forms.TcpIndex = i;
        if ((mask & kUploadMaskRtu) && table.Ids[i] == kUploaderRtu && forms.ComIndex < 0) forms.ComIndex = i;
    }
    return forms;
}

bool TUploaderRules::Running(std::initializer_list<int> answers)
{
    return std::find(answers.begin(), answers.end(), uploader::kUploadRunning) != answers.end();
}

TUploaderRules::TControls TUploaderRules::Controls(bool tcpOffered, bool comOffered, bool running)
{
    return {tcpOffered && !running, comOffered && !running, !running};
}

TUploaderRules::TClose TUploaderRules::OnClose(bool running, int shownAnswer)
{
    if (running) return TClose::Stay;
    return (shownAnswer & 2) != 0 ? TClose::Ok : TClose::Cancel;
}
