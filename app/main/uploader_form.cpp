/*
 * Builds the upload dialog. The constructor lays out the connection-type group, the Close button
 * and a polling timer. Execute makes the TCP and COM forms that TUploaderRules picks, moves their
 * panels into the dialog, shows one panel and runs the dialog modally. While it runs, the timer
 * ticks, radio clicks and close attempts each ask every form made for its upload state through an
 * UploadStateEvent. TUploads keeps those answers, and TUploaderRules turns them into enabled
 * controls and a close decision.
 */
#include "app/main/uploader_form.h"

#include "app/main/uploader_rules.h"
#include "common/dialogform.h"
#include "common/ex_controls.h"
#include "platform/message_box.h"
#include "uploader/upload_messages.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {
constexpr int kStatePollMs = 5;
} // namespace

TUploader::TUploader(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("Uploader"));
    setWindowTitle(UploaderTexts::Caption);
    setFixedSize(305, 335);
    GroupBox1 = new TThemedGroupBox(UploaderTexts::Group, this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(12, 8, 281, 53);
    RBCom = new QRadioButton(UploaderTexts::Com, GroupBox1);
    RBCom->setObjectName(QStringLiteral("RBCom"));
    RBCom->move(16, 20);
    RBTcp = new QRadioButton(UploaderTexts::Tcp, GroupBox1);
    RBTcp->setObjectName(QStringLiteral("RBTcp"));
    RBTcp->move(124, 20);
    RBTcp->setChecked(true);
    Button1 = new QPushButton(UploaderTexts::Close, this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(219, 302, 75, 25);
    Button1->setAutoDefault(false);
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kStatePollMs);

    connect(RBTcp, &QRadioButton::clicked, this, &TUploader::RBTcpClick);
    connect(RBCom, &QRadioButton::clicked, this, &TUploader::RBComClick);
    // Close goes through reject, which calls the overridden done, so the forms are asked before
    // the dialog closes.
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer, &QTimer::timeout, this, &TUploader::TimerTimer);
}

TUploader::~TUploader()
{
    FreeForms();
}

bool TUploader::Execute(const TUploaderTable& table, const TConfigDump* dump, uint32_t mask, uint16_t blockType,
                        int32_t rtuAddr, int32_t comPort, int32_t baudCode, const char* ipAddr, uint8_t newRtuAddr,
                        uint8_t rs485Baud, uint8_t rs232Baud)
{
    // Forms left from an earlier Execute are freed first, and FUploads is reset, so an earlier
    // result never carries over.
    FreeForms();
    FTable = &table;
    FDump = dump;
    FMask = mask;
    FUploads = {};
    QWidget* host = parentWidget() ? parentWidget() : this;
    // Returns true when the entry is not wanted (index -1) or its form was made. madeIndex is set
    // as soon as a panel exists, so FreeForms still frees that plug-in's panel when the form
    // pointer came back null.
    const auto make = [&](int32_t index, QPointer<QWidget>& panel, QWidget*& form, int32_t& madeIndex) {
        if (index < 0) return true;
        panel = table.GetForm[index](dump, host, &form, blockType, rtuAddr, comPort, baudCode, ipAddr, newRtuAddr,
                                     rs485Baud, rs232Baud);
        if (panel.isNull()) return false;
        madeIndex = index;
        if (form == nullptr) return false;
        form->hide();
        return true;
    };
    const TUploaderRules::TForms forms = TUploaderRules::FormsToMake(table, mask);
    // The COM form is made only after the TCP form succeeded, and any failure frees whatever was
    // made.
    if (!make(forms.TcpIndex, FTcpPanel, FTcpForm, FTcpIndex) || !make(forms.ComIndex, FComPanel, FComForm, FComIndex)) {
        platform::messageBox(this, QCoreApplication::applicationName(), UploaderTexts::NoMemory,
                             platform::MsgIcon::Error);
        FreeForms();
        return false;
    }
    for (QWidget* panel : {FTcpPanel.data(), FComPanel.data()}) {
        if (panel == nullptr) continue;
        panel->setParent(this);  // keeps the place the form gave it, below the group box
        panel->hide();
    }
    // Modbus TCP comes first when both are offered.
    FTcpShown = !FTcpPanel.isNull();
    RBTcp->setChecked(FTcpShown);
    RBCom->setChecked(!FTcpShown);
    if (QWidget* shown = FTcpShown ? FTcpPanel.data() : FComPanel.data()) shown->show();
    CenterOnScreen(this);
    TimerTimer();  // the connection types offered
    Timer->start();
    const int result = exec();
    Timer->stop();
    return result == QDialog::Accepted;
}

void TUploader::ShowPanel(bool tcp)
{
    // A choice made while an upload runs (before the buttons followed) is taken back: the
    // running upload's panel stays in front.
    AskForms();
    // During a running upload FTcpShown is kept, and the radio buttons are reset to it below,
    // undoing the click.
    if (!FUploads.Running()) {
        FTcpShown = tcp;
        if (QWidget* hidden = tcp ? FComPanel.data() : FTcpPanel.data()) hidden->hide();
        if (QWidget* shown = tcp ? FTcpPanel.data() : FComPanel.data()) shown->show();
    }
    RBTcp->setChecked(FTcpShown);
    RBCom->setChecked(!FTcpShown);
}

void TUploader::RBTcpClick()
{
    ShowPanel(true);
}

void TUploader::RBComClick()
{
    ShowPanel(false);
}

int TUploader::FormState(QWidget* form)
{
    // A form that was not made answers ready, like TUploads' initial answers, so it never counts
    // as running.
    if (form == nullptr) return uploader::kUploadReady;
    uploader::UploadStateEvent event;
    QCoreApplication::sendEvent(form, &event);
    return event.answer();
}

void TUploader::AskForms()
{
    FUploads.Seen({FormState(FTcpForm), FormState(FComForm)});
}

void TUploader::TimerTimer()
{
    AskForms();
    const TUploaderRules::TControls controls =
        TUploaderRules::Controls(!FTcpPanel.isNull(), !FComPanel.isNull(), FUploads.Running());
    RBTcp->setEnabled(controls.Tcp);
    RBCom->setEnabled(controls.Com);
    Button1->setEnabled(controls.Close);
}

void TUploader::done(int)
{
    AskForms();
    // Stay returns without QDialog::done, so exec keeps running. The argument is ignored: the
    // result comes from the forms' answers, not from the button used.
    switch (TUploaderRules::OnClose(FUploads)) {
    case TUploaderRules::TClose::Stay: return;
    case TUploaderRules::TClose::Ok:
        FreeForms();
        QDialog::done(QDialog::Accepted);
        break;
    case TUploaderRules::TClose::Cancel:
        FreeForms();
        QDialog::done(QDialog::Rejected);
        break;
    }
}

void TUploader::FreeForms()
{
    // Each form is its own plug-in's: it frees the panel it made.
    if (FTable != nullptr) {
        // Indices return to -1 below, so a second call, such as the destructor's after done, frees
        // nothing twice.
        if (FTcpIndex >= 0) FTable->FreeForm[FTcpIndex]();
        if (FComIndex >= 0) FTable->FreeForm[FComIndex]();
    }
    FTcpIndex = FComIndex = -1;
    FTcpForm = FComForm = nullptr;
    FTcpPanel.clear();
    FComPanel.clear();
}
