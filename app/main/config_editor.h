#pragma once
// The configuration editor of the main window without its widgets: the line of modes 1 and 2
// and what its tree shows, the editing commands, the configuration files, and the decisions of
// a configuration write. Questions and messages go through the platform's message box, file
// names through its file dialog, the upload dialog through a function the window supplies.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/main/config_file.h"
#include "app/main/config_state.h"
#include "app/main/grid_rows.h"
#include "app/main/line_model.h"
#include "app/main/plugin_host.h"
#include "app/main/uploader_rules.h"
#include "platform/message_box.h"

class QWidget;

// A position node of the tree in modes 1 and 2.
struct TEditNode {
    bool HasData = false;  // the node carries its position's record: it holds a block
    QString Text;
    int Image = 1;
};


// The link the configuration is written over, as the window keeps its settings.
struct TUploadLink {
    int32_t LinkType = 0;  // below 200 Modbus RTU, else Modbus TCP
    QString ComName;
    uint8_t BaudCode = 9;
    uint8_t RtuAddr = 1;
    QByteArray IpAddr;
};

// What the upload dialog is run with.
struct TUploadArgs {
    const TUploaderTable* Table = nullptr;
    TConfigDump* Dump = nullptr;
    uint32_t Mask = 0;        // bit 0 the Modbus TCP uploader, bit 1 the Modbus RTU uploader
    uint16_t BlockType = 0;   // 0xFFFF: the uploaders skip their check of the block's type
    int32_t RtuAddr = 1;
    int32_t ComPort = 1;
    int32_t BaudCode = 9;
    QByteArray IpAddr;
    uint8_t NewRtuAddr = 0xFF;  // 0xFF: the Modbus RTU parameters are not written
    uint8_t RS485Baud = 0;
    uint8_t RS232Baud = 0;
};
// Runs the upload dialog: 1 closed after a successful upload, 0 otherwise, -1 not made.
using TUploadRunner = std::function<int(const TUploadArgs&)>;

inline constexpr uint16_t kAnyBlockType = 0xFFFF;

// The mask of a subnet by the class of its address; 0.0.0.0 for 127, 254, 255 and a text
// that is no dotted address.
std::array<uint8_t, 4> SubnetMaskOf(const QByteArray& ipAddr);
// The COM port number of a port name ("COM3" → 3); 1 when it is none of 1..255.
int32_t ComPortNumber(const QString& comName);

class TConfigEditor {
public:
    TConfigEditor(TConfigState& state, TPluginHost& host, TLineSlot (&line)[kLinePositions]);

    // The owner of message boxes and file dialogs.
    void SetOwner(QWidget* owner) { owner_ = owner; }
    // The clock of the DateTime key; tests fix it.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    // The header of written files; tests fix it.
    std::function<TConfigFileHeader(const QDateTime&)> Header = ConfigFileHeader;

    // The position nodes of modes 1 and 2 from the line, the register table, and the
    // leading-block plug-in of position 0. A position without a described block, and position
    // 0 without a leading block, is emptied.
    void RebuildEditTree();
    const std::array<TEditNode, kLinePositions>& Nodes() const { return nodes_; }
    const __TConfigRegisters (&ConfigRegisters() const)[kLinePositions] { return registers_; }
    // The first leading-block plug-in serving position 0; sets FIpCapable and FRtuCapable.
    int32_t FindOSLib(bool withIp);

    // What the view of modes 1 and 2 shows.
    std::vector<_TChanGrid1Val> ChanGrid1Rows(int position) const;
    std::array<_TCardGridVal, kLinePositions> CardGridRows() const;

    // Editing commands; true when the line changed (and was rebuilt).
    bool BlockItemClick(int position, int32_t cardIndex);
    bool CardDel(int position);
    bool AllCardDel();
    bool CardUp(int position);
    bool CardDown(int position);
    // target: a position, -1 the root, -2 no node.
    bool DragAccepts(int source, int target) const;
    bool DragDrop(int source, int target);
    // The plug-in's TCP/IP dialog; true when accepted.
    bool SetIP(void* hostWindow);
    // The Modbus RTU parameter dialog's OK.
    void RtuParamsAccepted();

    // Mode 2: what is reset before the link is ended, and what is taken from the link after.
    void BeginDeviceMode();
    void EnterDeviceMode(int32_t linkType, const QByteArray& ipAddr);
    // Mode 1, a new configuration, and closing one.
    void NewConfig();
    void ClearConfig();

    // The configuration files.
    int WriteConfigFile(const QString& fileName);
    int ReadConfigFile(QString fileName, bool import);
    bool SaveFile();
    bool SaveAs();
    bool ImportConfig();
    // Modes 1 and 2 export the configuration being edited; mode 0 the connected line as its tree
    // shows it, with what the link (linkType, ipAddr as in EnterDeviceMode) tells of the
    // leading block's settings.
    bool ExportConfig(int32_t linkType, const QByteArray& ipAddr);
    // The question about unsaved changes of mode 1 or 2 with the given buttons; a Yes whose
    // save fails, or whose write does not happen, becomes Cancel. Any other mode: Cancel.
    int AskSaveChanges(int mode, platform::MsgButtons buttons, const std::function<int()>& upload);
    // The caption's file part: the file name without folder, or "Безымянный".
    QString CaptionName() const;

    // The configuration write: 1 written, 0 not (a warning, a failure or the dialog cancelled),
    // -1 no write possible. On success *linkRtuAddr takes the new Modbus address.
    int UploadConfig(const TUploadLink& link, bool serviceMode, const TUploadRunner& run, uint8_t* linkRtuAddr);
    // Where to reconnect over Modbus TCP after a write: interface 1, then 2 when the block has it.
    QStringList ReconnectAddresses() const;

private:
    bool HasBlock(int position) const { return nodes_[size_t(position)].HasData; }
    const TCardParams* Card(int position) const;
    void Empty(int position);
    void Changed();
    void SetDefaultTcpIp();
    void ResetLeaderSettings();
    bool Ask(const QString& text) const;
    void Show(const QString& text, platform::MsgIcon icon) const;
    // requireExt: a name whose own extension is not ".zlk" gets it, "x.txt" too.
    QString ChooseSaveName(const QString& initial, bool requireExt = false) const;
    TConfigFileData EditedData() const;
    TConfigFileData ConnectedLineData(int32_t linkType, const QByteArray& ipAddr) const;
    int WriteConfigData(const QString& fileName, const TConfigFileData& data);
    void TakeLeaderSettings(const TConfigFileData& data, bool import);

    TConfigState& s_;
    TPluginHost& host_;
    TLineSlot (&line_)[kLinePositions];
    QWidget* owner_ = nullptr;
    std::array<TEditNode, kLinePositions> nodes_{};
    __TConfigRegisters registers_[kLinePositions];
};
