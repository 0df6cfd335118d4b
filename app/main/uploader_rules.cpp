/*
 * Decisions of the upload dialog without widgets: FormsToMake picks table entries by mask,
 * TUploads records the forms' polled answers, and Controls and OnClose turn that record into
 * enabled controls and a close result.
 */
#include "app/main/uploader_rules.h"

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

void TUploaderRules::TUploads::Seen(const std::array<int, 2>& answers)
{
    for (int form = 0; form < int(answers.size()); ++form) {
        // A form becomes last when it answers running or its answer changed. For example, if TCP
        // answers running and then a success, while COM stays ready, last_ stays 0.
        if (answers[form] == uploader::kUploadRunning || answers[form] != answers_[form]) last_ = form;
        answers_[form] = answers[form];
    }
}

bool TUploaderRules::TUploads::Running() const
{
    return std::find(answers_.begin(), answers_.end(), uploader::kUploadRunning) != answers_.end();
}

bool TUploaderRules::TUploads::LastSucceeded() const
{
    return last_ >= 0 && (answers_[last_] & uploader::kUploadSucceededBit) != 0;
}

TUploaderRules::TControls TUploaderRules::Controls(bool tcpOffered, bool comOffered, bool running)
{
    return {tcpOffered && !running, comOffered && !running, !running};
}

TUploaderRules::TClose TUploaderRules::OnClose(const TUploads& uploads)
{
    if (uploads.Running()) return TClose::Stay;
    return uploads.LastSucceeded() ? TClose::Ok : TClose::Cancel;
}
