/*
 * Edits a line of block positions held by the caller, using the plug-in host's descriptions and
 * the leading block's plug-in, and keeps the shared configuration state (mode, file name, modified
 * flag, leader settings) up to date. Each edit ends in Changed, which marks the configuration
 * modified and calls RebuildEditTree. That rebuild empties any position no description covers,
 * refreshes the tree nodes and the leading plug-in index, and recomputes the register layout the
 * channel grid reads. Files are read and written as ini data through TakeConfig and PutConfig. An
 * upload builds a dump through the leading plug-in and hands it to the caller's runner.
 */
#include "app/main/config_editor.h"

#include "app/main/lineview_images.h"
#include "app/main/maintexts.h"
#include "app/main/lineview_names.h"
#include "app/main/plugin_records.h"
#include "platform/file_dialog.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

// A block with more channels than this shows only its first 100 rows in the channel grid.
constexpr int kMaxShownChannels = 100;
// Link types from this value up are Modbus TCP and those below it are serial; UploadConfig chooses
// the uploader kind by the same split.
constexpr int kLinkTypeTcp = 200;

// The TCP/IP settings a leading block gets when it is put into a line.
constexpr uint8_t kDefaultIp1[4] = {172, 16, 0, 100};
constexpr uint8_t kDefaultIp2[4] = {172, 17, 0, 100};
constexpr uint8_t kDefaultMask[4] = {255, 255, 0, 0};

QString Title()
{
    return QCoreApplication::applicationName();
}

QString Dotted(const uint8_t (&octets)[4])
{
    return QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
}

bool IsZero(const uint8_t (&octets)[4])
{
    return std::all_of(std::begin(octets), std::end(octets), [](uint8_t o) { return o == 0; });
}

// The position (1..16) of the lowest bit set; -1 for none.
int32_t LowestBit(uint16_t mask)
{
    // Positions are counted from 1: a mask of 0x000C has bits 2 and 3 set, so the result is 3.
    for (int bit = 0; bit < 16; ++bit)
        if (mask & (1u << bit)) return bit + 1;
    return -1;
}

// Duplicate ids change nothing, and ids that are neither uploader kind add no bit.
uint32_t UploaderBits(const uint16_t* ids, int32_t count)
{
    uint32_t bits = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (ids[i] == kUploaderTcp) bits |= kUploadMaskTcp;
        if (ids[i] == kUploaderRtu) bits |= kUploadMaskRtu;
    }
    return bits;
}

// The path must exist for both kinds; the file itself must exist only when opening, and only
// saving asks before a file is replaced.
platform::FileDialogOptions ConfigDialog(platform::FileDialogKind kind, const QString& fileName)
{
    platform::FileDialogOptions options;
    options.kind = kind;
    options.filter = MainTexts::FileFilter;
    options.fileName = fileName;
    // The dialog adds the extension before it asks about replacing a file: the question
    // concerns the file that is then written.
    options.defaultExt = MainTexts::FileDefaultExt;
    options.overwritePrompt = kind == platform::FileDialogKind::Save;
    options.pathMustExist = true;
    options.fileMustExist = kind == platform::FileDialogKind::Open;
    return options;
}

// Over Modbus TCP the block answers on the address of its interface 1, with the mask of the
// address's class.
void PutLinkAddress(TMBData& data, const QByteArray& ipAddr)
{
    // Anything other than exactly four dot-separated parts leaves Ip1 as it was, and a part that
    // does not parse gives octet 0. The mask is written in every case, so an invalid address
    // leaves Mask1 all zero.
    const QList<QByteArray> parts = ipAddr.trimmed().split('.');
    for (qsizetype i = 0; i < 4 && parts.size() == 4; ++i) data.Ip1[i] = uint8_t(parts[i].toInt());
    const std::array<uint8_t, 4> mask = SubnetMaskOf(ipAddr);
    std::memcpy(data.Mask1, mask.data(), 4);
}

} // namespace

std::array<uint8_t, 4> SubnetMaskOf(const QByteArray& ipAddr)
{
    const QList<QByteArray> parts = ipAddr.trimmed().split('.');
    bool valid = parts.size() == 4;
    int first = -1;
    for (qsizetype i = 0; valid && i < parts.size(); ++i) {
        bool ok = false;
        const int octet = parts[i].toInt(&ok);
        valid = ok && !parts[i].isEmpty() && octet >= 0 && octet <= 255;
        if (i == 0) first = octet;
    }
    if (!valid) return {0, 0, 0, 0};
    if (first <= 126) return {255, 0, 0, 0};
    if (first >= 128 && first <= 191) return {255, 255, 0, 0};
    if (first >= 192 && first <= 253) return {255, 255, 255, 0};
    // First octets 127, 254 and 255 fall through to here, and so get no mask.
    return {0, 0, 0, 0};
}

int32_t ComPortNumber(const QString& comName)
{
    bool ok = false;
    // The number follows a three-letter prefix, so "COM12" gives 12; a name whose remainder is not
    // a number from 1 to 255 falls back to port 1.
    const int number = comName.mid(3).toInt(&ok);
    return ok && number >= 1 && number <= 255 ? number : 1;
}

// Only references are held: the state, the host and the line array belong to the caller and must
// outlive the editor.
TConfigEditor::TConfigEditor(TConfigState& state, TPluginHost& host, TLineSlot (&line)[kLinePositions])
    : s_(state), host_(host), line_(line)
{
}

const TCardParams* TConfigEditor::Card(int position) const
{
    return SlotCardParams(line_[position], host_.FCardParams, host_.FCardLibCount);
}

void TConfigEditor::Empty(int position)
{
    // Type 0 with card index -1 is the empty position; EditedData writes type 0 for it.
    line_[position] = TLineSlot{position, 0, -1};
}

// Besides returning the plug-in index (negative when none matches), the lookup sets the IP and RTU
// capability flags that UploadConfig checks.
int32_t TConfigEditor::FindOSLib(bool withIp)
{
    const TOSLibMatch match = host_.FindOSLib(line_[0], withIp);
    s_.FIpCapable = match.IpCapable;
    s_.FRtuCapable = match.RtuCapable;
    return match.Index;
}

void TConfigEditor::RebuildEditTree()
{
    for (int i = 0; i < kLinePositions; ++i) {
        const TCardParams* card = Card(i);
        // Position 0 accepts only a description with the leading role; any other block found there
        // is treated like an undescribed one and emptied below.
        if (card != nullptr && i == 0 && card->Role != kRoleLeading) card = nullptr;
        TEditNode& node = nodes_[size_t(i)];
        if (card == nullptr) {
            // Nothing the program can describe stays in the line: what is not shown is not written.
            Empty(i);
            node = TEditNode{false, QStringLiteral("%1: %2").arg(i).arg(MainTexts::NoBlockKnown),
                             lineview::kImageEmptySlot};
            continue;
        }
        node = TEditNode{true,
                         QStringLiteral("%1: %2").arg(i).arg(platform::fromCp1251(QByteArrayView(RecordText(card->Name)))),
                         lineview::kImageAnalogHealthy};
        // The plug-in index is looked up again only while position 0 holds a block; after position
        // 0 empties, FOSIndex keeps whatever value it had.
        if (i == 0) s_.FOSIndex = FindOSLib(true);
    }
    // The registers are built after the emptying, so blocks dropped above take no register space.
    BuildConfigRegisters(line_, host_.FCardParams, host_.FCardLibCount, registers_);
}

std::vector<_TChanGrid1Val> TConfigEditor::ChanGrid1Rows(int position) const
{
    std::vector<_TChanGrid1Val> rows;
    if (position < 0 || position >= kLinePositions || !HasBlock(position)) return rows;
    const __TConfigRegisters& entry = registers_[position];
    const int count = std::min(entry.ChanCount, kMaxShownChannels);
    for (int i = 0; i < count; ++i) {
        const TChanParams& chan = entry.Chans[i];
        _TChanGrid1Val row;
        row.ImageIndex = lineview::kImageCalibratableInput;
        row.Name = lineview::ChannelName(uint16_t(entry.Type), lineview::kKrs3_5InputChannels, i, chan);
        row.Description = platform::fromCp1251(QByteArrayView(RecordText(chan.Name)));
        // Registers are shown counted from 1: an input channel at offset 3 over an input base of
        // 100 shows as 104, and an output channel counts from OutBase instead.
        row.Register = int32_t(chan.RegOffset) + (chan.Dir == 0 ? entry.InBase : entry.OutBase) + 1;
        row.Bit = LowestBit(chan.BitMask);
        rows.push_back(row);
    }
    return rows;
}

std::array<_TCardGridVal, kLinePositions> TConfigEditor::CardGridRows() const
{
    std::array<_TCardGridVal, kLinePositions> rows;
    for (int i = 0; i < kLinePositions; ++i) {
        const TEditNode& node = nodes_[size_t(i)];
        // The description is looked up only for nodes that hold a block, so an empty position gets
        // an empty description.
        const TCardParams* card = node.HasData ? Card(i) : nullptr;
        rows[size_t(i)] = {node.Image, node.Text,
                           card ? platform::fromCp1251(QByteArrayView(RecordText(card->Description))) : QString()};
    }
    return rows;
}

bool TConfigEditor::Ask(const QString& text) const
{
    // Only a Yes answer counts; No or a closed box both return false.
    return platform::messageBox(owner_, Title(), text, MsgIcon::Question, MsgButtons::YesNo) == platform::IdYes;
}

void TConfigEditor::Show(const QString& text, MsgIcon icon) const
{
    platform::messageBox(owner_, Title(), text, icon);
}

void TConfigEditor::Changed()
{
    // Every edit passes through here, and the rebuild may empty further positions that no
    // description covers.
    s_.FModified = true;
    RebuildEditTree();
}

void TConfigEditor::ResetLeaderSettings()
{
    // FOSIndex is left alone; the callers that remove the leading block clear it themselves.
    s_.FIpCapable = s_.FIpSet = s_.FRtuCapable = s_.FRtuChanged = false;
}

bool TConfigEditor::BlockItemClick(int position, int32_t cardIndex)
{
    if (position < 0 || position >= kLinePositions || cardIndex < 0 || cardIndex >= host_.FCardLibCount) return false;
    const TCardParams& card = *host_.FCardParams[cardIndex];
    // The question is asked only when a different description would replace an existing block;
    // choosing the same one again asks nothing but still marks the configuration modified.
    if (HasBlock(position) && line_[position].CardIndex != cardIndex &&
        !Ask(MainTexts::ReplaceBlock + nodes_[size_t(position)].Text + MainTexts::ReplaceBlockWith +
             platform::fromCp1251(QByteArrayView(RecordText(card.Name))) + QStringLiteral("\"?")))
        return false;
    line_[position].CardIndex = cardIndex;
    line_[position].Type = card.Type;
    Changed();
    // Changed has already run the rebuild, which looked up the new leader's plug-in, so the
    // default addresses go to that plug-in. FIpSet stays false, and UploadConfig refuses until the
    // addresses have been set.
    if (position == 0) {
        s_.FIpSet = false;
        SetDefaultTcpIp();
    }
    return true;
}

void TConfigEditor::SetDefaultTcpIp()
{
    // With no leading plug-in nothing is written. Otherwise both interfaces get the default
    // addresses and mask, converted into the plug-in's own parameter block.
    if (s_.FOSIndex < 0 || s_.FOSIndex >= host_.FOSLibCount) return;
    TMBData data{};
    data.Size = sizeof(TMBData);
    std::memcpy(data.Ip1, kDefaultIp1, 4);
    std::memcpy(data.Mask1, kDefaultMask, 4);
    std::memcpy(data.Ip2, kDefaultIp2, 4);
    std::memcpy(data.Mask2, kDefaultMask, 4);
    const TOSParams& os = *host_.FOSParams[s_.FOSIndex];
    host_.FOSMBDataToExtData[s_.FOSIndex](os.ExtParams, os.ExtSize, &data);
}

bool TConfigEditor::CardDel(int position)
{
    if (position < 0 || position >= kLinePositions) return false;
    if (!Ask(MainTexts::DeleteBlock + nodes_[size_t(position)].Text + QStringLiteral("\"?"))) return false;
    Empty(position);
    // The rebuild skips an empty position 0, so the leader's settings and plug-in index are
    // cleared here before Changed runs.
    if (position == 0) {
        ResetLeaderSettings();
        s_.FOSIndex = -1;
    }
    Changed();
    return true;
}

bool TConfigEditor::AllCardDel()
{
    if (!Ask(MainTexts::DeleteAll)) return false;
    // The connected line keeps its leading block.
    for (int i = s_.FMode == 2 ? 1 : 0; i < kLinePositions; ++i) Empty(i);
    // In file mode the leading block was removed too, so its plug-in index goes; the connected
    // line keeps both.
    if (s_.FMode == 1) s_.FOSIndex = -1;
    ResetLeaderSettings();
    Changed();
    return true;
}

bool TConfigEditor::CardUp(int position)
{
    // Position 1 cannot move up, so a block never reaches position 0 this way.
    if (position < 2 || position >= kLinePositions || !HasBlock(position) || HasBlock(position - 1)) return false;
    return DragDrop(position, position - 1);
}

bool TConfigEditor::CardDown(int position)
{
    if (position < 1 || position > kLinePositions - 2 || !HasBlock(position) || HasBlock(position + 1)) return false;
    return DragDrop(position, position + 1);
}

bool TConfigEditor::DragAccepts(int source, int target) const
{
    // Position 0 is refused both as source and as target, so a drag never moves the leading block
    // or replaces it.
    return source > 0 && source < kLinePositions && HasBlock(source) && target != -2 && target != source &&
           target != 0;
}

bool TConfigEditor::DragDrop(int source, int target)
{
    if (target < 0 || target >= kLinePositions || !DragAccepts(source, target)) return false;
    // The question comes only when the target holds a block of another type; a block of the same
    // type is overwritten without asking.
    if (HasBlock(target) && line_[target].Type != line_[source].Type &&
        !Ask(MainTexts::ReplaceBlock + nodes_[size_t(target)].Text + MainTexts::ReplaceBlockWith +
             nodes_[size_t(source)].Text + QStringLiteral("\"?")))
        return false;
    line_[target].Type = line_[source].Type;
    line_[target].CardIndex = line_[source].CardIndex;
    Empty(source);
    Changed();
    return true;
}

bool TConfigEditor::SetIP(void* hostWindow)
{
    if (s_.FOSIndex < 0 || s_.FOSIndex >= host_.FOSLibCount) return false;
    const TOSParams& os = *host_.FOSParams[s_.FOSIndex];
    // A nonzero answer from the plug-in's setup dialog leaves everything unchanged. On success the
    // edited parameters are read back into FMBData, the copy that ReconnectAddresses reads.
    if (host_.FOSSetupExtParams[s_.FOSIndex](os.ExtSize, os.ExtParams, hostWindow) != 0) return false;
    s_.FIpSet = true;
    s_.FModified = true;
    host_.FOSExtDataToMBData[s_.FOSIndex](os.ExtParams, os.ExtSize, &s_.FMBData);
    return true;
}

void TConfigEditor::RtuParamsAccepted()
{
    s_.FModified = true;
    s_.FRtuChanged = true;
}

void TConfigEditor::BeginDeviceMode()
{
    // The leader's addresses start from zero for the connected line; the line positions themselves
    // are not touched here.
    s_.FMBData = TMBData{};
    s_.FMBData.Size = sizeof(TMBData);
    s_.FMode = 2;
    ResetLeaderSettings();
}

void TConfigEditor::EnterDeviceMode(int32_t linkType, const QByteArray& ipAddr)
{
    s_.FReconnect = true;
    // For a TCP link with a known leading plug-in, the address in use and its class mask go into
    // interface 1, both in FMBData and in the plug-in's parameters. FIpSet is not set by this.
    if (linkType >= kLinkTypeTcp && s_.FOSIndex >= 0 && s_.FOSIndex < host_.FOSLibCount) {
        PutLinkAddress(s_.FMBData, ipAddr);
        const TOSParams& os = *host_.FOSParams[s_.FOSIndex];
        host_.FOSMBDataToExtData[s_.FOSIndex](os.ExtParams, os.ExtSize, &s_.FMBData);
    }
    s_.FModified = false;
    s_.FFileName.clear();
    RebuildEditTree();
}

void TConfigEditor::NewConfig()
{
    for (int i = 0; i < kLinePositions; ++i) Empty(i);
    // If the host has this description, position 0 starts with it, but it is emptied again below
    // when no leading plug-in matches it.
    const int32_t leader = host_.CardLibIndex(3);
    if (leader >= 0) line_[0] = TLineSlot{0, host_.FCardParams[leader]->Type, leader};
    s_.FOSIndex = FindOSLib(true);
    if (s_.FOSIndex < 0) Empty(0);
    s_.FMode = 1;
    s_.FFileName.clear();
    s_.FModified = false;
    ResetLeaderSettings();
    RebuildEditTree();
    // Runs after the rebuild, so the defaults reach the plug-in index found for the new leader.
    SetDefaultTcpIp();
}

void TConfigEditor::ClearConfig()
{
    // Neither the tree nor FOSIndex is rebuilt here; only the positions, the file name and the
    // flags are reset.
    ResetLeaderSettings();
    s_.FModified = false;
    for (int i = 0; i < kLinePositions; ++i) Empty(i);
    s_.FFileName.clear();
    s_.FMode = 0;
}

QString TConfigEditor::CaptionName() const
{
    return s_.FFileName.isEmpty() ? MainTexts::Unnamed : QFileInfo(s_.FFileName).fileName();
}

TConfigFileData TConfigEditor::EditedData() const
{
    TConfigFileData data;
    // Empty positions are written as type 0; the extension bytes are the leading plug-in's current
    // parameters.
    for (int i = 0; i < kLinePositions; ++i) data.Device[size_t(i)] = HasBlock(i) ? line_[i].Type : 0;
    if (s_.FOSIndex >= 0 && s_.FOSIndex < host_.FOSLibCount) {
        const TOSParams& os = *host_.FOSParams[s_.FOSIndex];
        if (os.ExtSize > 0) data.Ext.assign(os.ExtParams, os.ExtParams + os.ExtSize);
    }
    return data;
}

TConfigFileData TConfigEditor::ConnectedLineData(int32_t linkType, const QByteArray& ipAddr) const
{
    TConfigFileData data;
    // The line as its tree shows it: a block no description names has no type to write.
    for (int i = 0; i < kLinePositions; ++i) data.Device[size_t(i)] = line_[i].Type;
    // This calls the host's lookup directly, so the capability flags in the shared state stay as
    // they are.
    const int32_t j = host_.FindOSLib(line_[0], false).Index;
    if (j < 0) return data;
    const TOSParams& os = *host_.FOSParams[j];
    if (os.ExtSize <= 0) return data;
    // Of the leading block's settings the program knows only the address it is connected to:
    // the rest is written as zero, not as whatever an earlier file left in the plug-in's block.
    data.Ext.assign(size_t(os.ExtSize), 0);
    if (linkType >= kLinkTypeTcp && (host_.FOSMBType[j] & (kMbTypeTcpIp1 | kMbTypeTcpIp2))) {
        TMBData addresses{};
        addresses.Size = sizeof(TMBData);
        PutLinkAddress(addresses, ipAddr);
        host_.FOSMBDataToExtData[j](data.Ext.data(), os.ExtSize, &addresses);
    }
    return data;
}

int TConfigEditor::WriteConfigFile(const QString& fileName)
{
    return WriteConfigData(fileName, EditedData());
}

int TConfigEditor::WriteConfigData(const QString& fileName, const TConfigFileData& data)
{
    // Every failure shows the same message and returns 0, and a successful write returns 1.
    const auto fail = [&] {
        Show(MainTexts::CannotOpen + (fileName.isEmpty() ? MainTexts::NullName : fileName) + QLatin1Char('.'),
             MsgIcon::Error);
        return 0;
    };
    if (fileName.isEmpty()) return fail();
    // What else the file holds stays, as the profile functions keep it.
    common::TIniFile ini;
    // An existing file that cannot be read fails the save rather than being replaced by this
    // configuration alone.
    if (QFileInfo::exists(fileName) && !common::ReadIniFile(fileName, ini)) return fail();
    PutConfig(ini, Header(Clock()), data);
    if (!common::WriteIniFile(fileName, ini)) return fail();
    // A successful write makes the written file the current one and clears the modified flag;
    // ExportConfig restores both afterwards.
    s_.FFileName = fileName;
    s_.FModified = false;
    return 1;
}

// Returns -1 when the dialog is cancelled or the file cannot be read, is not a configuration, or
// the import is refused; returns 0 once the positions have been taken. An empty name opens the
// file dialog first.
int TConfigEditor::ReadConfigFile(QString fileName, bool import)
{
    if (fileName.isEmpty()) {
        fileName = platform::fileDialog(owner_, ConfigDialog(platform::FileDialogKind::Open, QString()));
        if (fileName.isEmpty()) return -1;
    }
    common::TIniFile ini;
    if (!common::ReadIniFile(fileName, ini)) {
        Show(MainTexts::CannotOpen + fileName, MsgIcon::Error);
        return -1;
    }
    TConfigFileData data;
    if (!TakeConfig(ini, data)) {
        Show(MainTexts::CannotOpen + fileName + MainTexts::NotConfig, MsgIcon::Warning);
        return -1;
    }
    bool keepLeader = false;
    // An import whose leader differs from the line's own, or meets no described leader, may go
    // ahead only by keeping the current position 0. Answering No abandons the import with nothing
    // changed.
    if (import && (Card(0) == nullptr || line_[0].Type != data.Device[0])) {
        if (!Ask(MainTexts::ImportOtherLeader)) return -1;
        keepLeader = true;
    }
    // The index is found again either by TakeLeaderSettings or by the rebuild below, if position 0
    // holds a block.
    s_.FOSIndex = -1;
    for (int i = keepLeader ? 1 : 0; i < kLinePositions; ++i) {
        // Type 0 and types no description knows both leave the position empty.
        const int32_t k = data.Device[size_t(i)] == 0 ? -1 : host_.CardLibIndex(data.Device[size_t(i)]);
        if (k < 0)
            Empty(i);
        else
            line_[i] = TLineSlot{i, host_.FCardParams[k]->Type, k};
    }
    // A full read always takes the leader's settings. An import takes them only if the leader's IP
    // capability was already known, the file's leader replaced it, and the user agrees.
    if (!import || (s_.FIpCapable && !keepLeader && Ask(MainTexts::ImportIp))) TakeLeaderSettings(data, import);
    s_.FFileName = fileName;
    RebuildEditTree();
    return 0;
}

void TConfigEditor::TakeLeaderSettings(const TConfigFileData& data, bool import)
{
    s_.FMBData = TMBData{};
    // FRtuChanged is not reset, so RTU settings accepted earlier still count until new ones are
    // taken.
    s_.FIpCapable = s_.FIpSet = s_.FRtuCapable = false;
    const TCardParams* leader = Card(0);
    if (leader == nullptr) return;
    const int32_t j = host_.FindOSLib(line_[0], true).Index;
    if (j < 0) return;
    s_.FOSIndex = j;
    const TOSParams& os = *host_.FOSParams[j];
    // At most the plug-in's own size is copied: a 40-byte block in the file fills 32 bytes of a
    // 32-byte plug-in, while a shorter file block leaves the plug-in's remaining bytes as they
    // were.
    const int32_t taken = std::min<int32_t>(int32_t(data.Ext.size()), os.ExtSize);
    if (taken > 0) std::memcpy(os.ExtParams, data.Ext.data(), size_t(taken));
    const int32_t mbType = host_.FOSMBType[j];
    if (mbType & (kMbTypeTcpIp1 | kMbTypeTcpIp2)) {
        s_.FIpCapable = true;
        host_.FOSExtDataToMBData[j](os.ExtParams, os.ExtSize, &s_.FMBData);
        const TMBData& m = s_.FMBData;
        // The addresses count as set only when address and mask are both nonzero on interface 1,
        // and also on interface 2 if the plug-in has one.
        bool complete = !IsZero(m.Ip1) && !IsZero(m.Mask1);
        if (mbType & kMbTypeTcpIp2) complete = complete && !IsZero(m.Ip2) && !IsZero(m.Mask2);
        s_.FIpSet = complete;
    }
    if (leader->Type == 6 || leader->Type == 7) {
        s_.FRtuCapable = true;
        // On import the file's RTU address and speeds are taken only if the user agrees; a full
        // read takes them without asking.
        if (!import || Ask(MainTexts::ImportRtu)) {
            s_.FRtuChanged = true;
            s_.FNewRtuAddr = uint8_t(data.RtuAddr);
            s_.FRS485Baud = data.RS485Baud;
            s_.FRS232Baud = data.RS232Baud;
        }
    }
}

QString TConfigEditor::ChooseSaveName(const QString& initial, bool requireExt) const
{
    platform::FileDialogOptions options = ConfigDialog(platform::FileDialogKind::Save, initial);
    if (requireExt) options.requiredExt = MainTexts::FileDefaultExt;
    return platform::fileDialog(owner_, options);
}

bool TConfigEditor::SaveFile()
{
    // Saving before a question's answer takes the configuration's extension whatever was typed.
    const QString name = s_.FFileName.isEmpty() ? ChooseSaveName(QString(), true) : s_.FFileName;
    // True only when a name was chosen and the write succeeded; cancelling the dialog leaves the
    // configuration unsaved.
    return !name.isEmpty() && WriteConfigFile(name) == 1;
}

bool TConfigEditor::SaveAs()
{
    // Always asks, starting from the current file name, and, unlike SaveFile, does not force the
    // configuration's extension.
    const QString name = ChooseSaveName(s_.FFileName);
    return !name.isEmpty() && WriteConfigFile(name) == 1;
}

bool TConfigEditor::ImportConfig()
{
    // An import changes the content but not which file is being edited, so the name that
    // ReadConfigFile set is put back. An import into the connected line (mode 2) is the one that
    // asks about the leader.
    const QString kept = s_.FFileName;
    const int result = ReadConfigFile(QString(), s_.FMode == 2);
    s_.FFileName = kept;
    if (result != 0) return false;
    s_.FModified = true;
    return true;
}

bool TConfigEditor::ExportConfig(int32_t linkType, const QByteArray& ipAddr)
{
    const QString name = ChooseSaveName(QString());
    if (name.isEmpty()) return false;
    // The configuration stays the one being edited, and so do its unsaved changes.
    const QString kept = s_.FFileName;
    const bool modified = s_.FModified;
    const int written =
        WriteConfigData(name, s_.FMode == 0 ? ConnectedLineData(linkType, ipAddr) : EditedData());
    s_.FFileName = kept;
    s_.FModified = modified;
    return written == 1;
}

int TConfigEditor::AskSaveChanges(int mode, MsgButtons buttons, const std::function<int()>& upload)
{
    QString text;
    if (mode == 1)
        text = MainTexts::AskSave + CaptionName() + QLatin1Char('?');
    else if (mode == 2)
        text = MainTexts::AskWrite;
    else
        return platform::IdCancel;
    const int answer = platform::messageBox(owner_, Title(), text, MsgIcon::Question, buttons);
    if (answer != platform::IdYes) return answer;
    // A Yes whose save fails, or whose upload returns 0, is reported as Cancel, so the caller does
    // not go on as if the changes had been kept. Any answer other than Yes is returned as it is.
    if (mode == 1 ? !SaveFile() : upload() == 0) return platform::IdCancel;
    return answer;
}

// Returns -1 when no upload is possible, 0 when it stopped with a message or the runner returned
// 0, and 1 when the runner reported success.
int TConfigEditor::UploadConfig(const TUploadLink& link, bool serviceMode, const TUploadRunner& run,
                                uint8_t* linkRtuAddr)
{
    const int32_t os = s_.FOSIndex;
    if (!HasBlock(0) || os < 0 || os >= host_.FOSLibCount) return -1;
    const TOSParams& params = *host_.FOSParams[os];
    if (params.UploaderCount == 0) {
        Show(MainTexts::NoUploaders, MsgIcon::Error);
        return -1;
    }
    // Each missing setting gets a warning and the upload does not start; an RTU-capable leader
    // counts as ready only after its parameters have been accepted or taken from a file.
    const bool ipMissing = s_.FIpCapable && !s_.FIpSet;
    const bool rtuMissing = s_.FRtuCapable && !s_.FRtuChanged;
    if (ipMissing || rtuMissing) {
        Show(ipMissing && rtuMissing ? MainTexts::CheckIpAndRtu : ipMissing ? MainTexts::CheckIp : MainTexts::CheckRtu,
             MsgIcon::Warning);
        return 0;
    }
    const TCardParams* leader = Card(0);
    if (leader == nullptr || leader->Role != kRoleLeading) return -1;

    // Only uploader kinds that the plug-in lists and the host has loaded remain. For example, a
    // plug-in listing both kinds with only the RTU uploader loaded leaves RTU alone.
    uint32_t mask = UploaderBits(params.Uploaders, params.UploaderCount);
    uint32_t loaded = 0;
    for (int32_t i = 0; i < host_.FUploaders.Count; ++i) {
        const uint16_t id = uint16_t(host_.FUploaders.Ids[i]);
        loaded |= UploaderBits(&id, 1);
    }
    mask &= loaded;
    // On a reconnected line the uploader must match the link in use: a serial link keeps RTU and a
    // TCP link keeps TCP.
    if (s_.FMode == 2 && s_.FReconnect) mask &= link.LinkType < kLinkTypeTcp ? kUploadMaskRtu : kUploadMaskTcp;
    if (mask == 0) {
        Show(MainTexts::NoUploaders, MsgIcon::Error);
        return -1;
    }

    TCardParams cards[kLinePositions];
    std::memset(cards, 0, sizeof cards);
    // Card(i) is dereferenced without a check; RebuildEditTree empties every position without a
    // description, so a block that HasBlock finds is described.
    for (int i = 0; i < kLinePositions; ++i)
        if (HasBlock(i)) cards[i] = *Card(i);
    TLineConfig config;
    std::memset(&config, 0, sizeof config);
    config.Type = line_[0].Type;
    config.Cards = cards;
    config.HeadWord = nullptr;
    config.ExtSize = params.ExtSize;
    config.ExtParams = params.ExtParams;
    TConfigDump* dump = nullptr;
    // The dump is made by the leading plug-in and released through the same plug-in on every path,
    // including a failure that still returned one.
    const int32_t made = host_.FOSMakeConfigDump[os](&config, &dump);
    if (made < 0 || dump == nullptr) {
        if (dump != nullptr) host_.FOSFreeConfigDump[os](&dump);
        Show(made == -1 ? MainTexts::NoMemory : MainTexts::UnknownError, MsgIcon::Error);
        return 0;
    }

    TUploadArgs args;
    args.Table = &host_.FUploaders;
    args.Dump = dump;
    args.Mask = mask;
    // In service mode the uploader accepts any block type instead of the configured leader's.
    args.BlockType = serviceMode ? kAnyBlockType : line_[0].Type;
    args.RtuAddr = link.RtuAddr;
    args.ComPort = ComPortNumber(link.ComName);
    args.BaudCode = link.BaudCode;
    args.IpAddr = link.IpAddr;
    args.NewRtuAddr = s_.FRtuCapable ? s_.FNewRtuAddr : kKeepRtuParams;
    args.RS485Baud = s_.FRS485Baud;
    args.RS232Baud = s_.FRS232Baud;
    const int ran = run(args);
    // The dump is released before the runner's result is looked at, so each outcome below frees it
    // exactly once.
    host_.FOSFreeConfigDump[os](&dump);
    if (ran < 0) return -1;
    if (ran == 0) return 0;
    s_.FModified = false;
    // 255 kept the block's parameters, and with them its address.
    if (s_.FRtuCapable && s_.FNewRtuAddr != kKeepRtuParams && linkRtuAddr != nullptr) *linkRtuAddr = s_.FNewRtuAddr;
    return 1;
}

QStringList TConfigEditor::ReconnectAddresses() const
{
    QStringList addresses;
    if (s_.FOSIndex < 0 || s_.FOSIndex >= host_.FOSLibCount) return addresses;
    const int32_t mbType = host_.FOSMBType[s_.FOSIndex];
    // Interface 1 is listed for either IP kind and interface 2 only when the plug-in has it, both
    // taken from FMBData.
    if (mbType & (kMbTypeTcpIp1 | kMbTypeTcpIp2)) addresses << Dotted(s_.FMBData.Ip1);
    if (mbType & kMbTypeTcpIp2) addresses << Dotted(s_.FMBData.Ip2);
    return addresses;
}
