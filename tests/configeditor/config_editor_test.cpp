// The configuration editor: what modes 1 and 2 show, the editing commands, entering the
// connected line's configuration, and the decisions of a configuration write.
#include "tests/configeditor/editor_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>

namespace cfgtest {
namespace {

using V = std::vector<int>;

// Builds the expected types of the 16 positions: 0 everywhere except the listed position and type
// pairs, in the form Types() returns.
V Line(std::initializer_list<std::pair<int, int>> blocks)
{
    V types(16, 0);
    for (auto [position, type] : blocks) types[size_t(position)] = type;
    return types;
}

TEST_F(EditorTest, TheViewOfTheConfigurationModes)
{
    // Put places blocks directly, so RebuildEditTree must run before Nodes() reflects them. A node
    // shows "position: name" with image 4 for a block and image 1 for an empty position, and the
    // block in position 0 sets FOSIndex.
    Put(0, Kno5);
    Put(1, Kht7);
    Put(2, Kdv31);
    Put(5, Krs3_5);
    editor_.RebuildEditTree();

    EXPECT_EQ(editor_.Nodes()[0].Text, "0: KNO-5");
    EXPECT_EQ(editor_.Nodes()[0].Image, 4);
    EXPECT_TRUE(editor_.Nodes()[0].HasData);
    EXPECT_EQ(editor_.Nodes()[3].Text, "3: (Нет блока)");
    EXPECT_EQ(editor_.Nodes()[3].Image, 1);
    EXPECT_FALSE(editor_.Nodes()[3].HasData);
    EXPECT_EQ(state_.FOSIndex, int(OsKno5));

    struct Row { int position; int row; const char* name; int reg; int bit; };
    // Inputs from register 1 in position order (KHT-7 8, KDV-31 none, KRS-3-5 14), then the
    // outputs in position order (KHT-7 2 from register 23, KDV-31 1).
    const Row rows[] = {
        {1, 0, "LIN1", 1, -1},   {1, 3, "LIN4", 7, -1},  {1, 4, "AOUT1", 23, -1},
        {2, 0, "DOUT1", 25, 1},  {2, 13, "DOUT14", 25, 14},
        {5, 0, "AIN1", 9, -1},   {5, 16, "PWM1-T1", -1, -1}, {5, 27, "PWM6-T0", -1, -1},
    };
    // PWM rows have no register, so only rows with reg above 0 check it. Bit is -1 except for the
    // KDV-31 outputs, which share register 25 and differ by bit.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<_TChanGrid1Val> grid = editor_.ChanGrid1Rows(r.position);
        ASSERT_LT(size_t(r.row), grid.size());
        EXPECT_EQ(grid[size_t(r.row)].Name, r.name);
        EXPECT_EQ(grid[size_t(r.row)].ImageIndex, 6);
        if (r.reg > 0) {
            EXPECT_EQ(grid[size_t(r.row)].Register, r.reg);
        }
        EXPECT_EQ(grid[size_t(r.row)].Bit, r.bit);
    }
    // The KHT-7 gives 6 rows: four inputs, LIN1 to LIN4, and then two outputs starting with AOUT1.
    // An empty position gives none.
    EXPECT_EQ(editor_.ChanGrid1Rows(1).size(), 6u);
    EXPECT_EQ(editor_.ChanGrid1Rows(1)[0].Description, "Входной канал ТС");
    EXPECT_TRUE(editor_.ChanGrid1Rows(3).empty());

    // CardGridRows is indexed by position, and an empty position has a null Description.
    const auto cards = editor_.CardGridRows();
    EXPECT_EQ(cards[1].Name, "1: KHT-7");
    EXPECT_EQ(cards[1].Image, 4);
    EXPECT_TRUE(cards[1].Description.startsWith("Блок аналогового ввода"));
    EXPECT_EQ(cards[3].Description, QString());

    // An I/O block in position 0 is no block of the line.
    Put(0, Kdv31);
    // After rebuilding, the KDV-31 in position 0 is dropped from the tree and from the types
    // alike.
    editor_.RebuildEditTree();
    EXPECT_EQ(editor_.Nodes()[0].Text, "0: (Нет блока)");
    EXPECT_EQ(Types()[0], 0);
}

TEST_F(EditorTest, PuttingInReplacingMovingAndDeletingBlocks)
{
    state_.FMode = 1;
    editor_.RebuildEditTree();
    struct Step {
        const char* name;
        std::function<bool()> command;
        std::deque<int> answers;
        bool changed;
        std::vector<QString> questions;
        V types;
    };
    // The steps run in order on one line, so each expected line builds on the one before. answers
    // feed the message boxes in turn, and questions is every box text shown. Putting a block of
    // the same type again asks nothing. Dragging onto an empty position moves the block, and
    // dragging onto the same type removes the source without a question. In the last step no
    // answer is queued; the question is still shown, and the block is deleted.
    const Step steps[] = {
        {"a block into an empty position", [&] { return editor_.BlockItemClick(3, Kht7); }, {}, true, {},
         Line({{3, 42}})},
        {"replacing it, answered No", [&] { return editor_.BlockItemClick(3, Kdv31); }, {platform::IdNo}, false,
         {"Заменить блок \"3: KHT-7\" на блок \"KDV-31\"?"}, Line({{3, 42}})},
        {"replacing it, answered Yes", [&] { return editor_.BlockItemClick(3, Kdv31); }, {platform::IdYes}, true,
         {"Заменить блок \"3: KHT-7\" на блок \"KDV-31\"?"}, Line({{3, 64}})},
        {"the same block again", [&] { return editor_.BlockItemClick(3, Kdv31); }, {}, true, {}, Line({{3, 64}})},
        {"a leading block", [&] { return editor_.BlockItemClick(0, Ksm8); }, {}, true, {}, Line({{0, 6}, {3, 64}})},
        {"up", [&] { return editor_.CardUp(3); }, {}, true, {}, Line({{0, 6}, {2, 64}})},
        {"up into position 0", [&] { return editor_.CardUp(1); }, {}, false, {}, Line({{0, 6}, {2, 64}})},
        {"down", [&] { return editor_.CardDown(2); }, {}, true, {}, Line({{0, 6}, {3, 64}})},
        {"down from the last position", [&] { return editor_.CardDown(15); }, {}, false, {}, Line({{0, 6}, {3, 64}})},
        {"another block", [&] { return editor_.BlockItemClick(5, Kht7); }, {}, true, {},
         Line({{0, 6}, {3, 64}, {5, 42}})},
        {"dragged onto another type, answered No", [&] { return editor_.DragDrop(3, 5); }, {platform::IdNo}, false,
         {"Заменить блок \"5: KHT-7\" на блок \"3: KDV-31\"?"}, Line({{0, 6}, {3, 64}, {5, 42}})},
        {"dragged onto an empty position", [&] { return editor_.DragDrop(3, 9); }, {}, true, {},
         Line({{0, 6}, {5, 42}, {9, 64}})},
        {"dragged onto the root", [&] { return editor_.DragDrop(9, -1); }, {}, false, {},
         Line({{0, 6}, {5, 42}, {9, 64}})},
        {"dragged onto the same type", [&] { return editor_.BlockItemClick(4, Kdv31) && editor_.DragDrop(4, 9); },
         {}, true, {}, Line({{0, 6}, {5, 42}, {9, 64}})},
        {"deleted, answered No", [&] { return editor_.CardDel(5); }, {platform::IdNo}, false,
         {"Удалить блок \"5: KHT-7\"?"}, Line({{0, 6}, {5, 42}, {9, 64}})},
        {"deleted", [&] { return editor_.CardDel(5); }, {}, true, {"Удалить блок \"5: KHT-7\"?"},
         Line({{0, 6}, {9, 64}})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step clears FModified and the shown boxes, so every check covers that step alone;
        // the command's result must agree with FModified.
        state_.FModified = false;
        answers_ = step.answers;
        boxes_.clear();
        EXPECT_EQ(step.command(), step.changed);
        EXPECT_EQ(state_.FModified, step.changed);
        EXPECT_EQ(Texts(), step.questions);
        EXPECT_EQ(Types(), step.types);
    }

    // Dragging: only a block of positions 1 to 15, onto another node that is not position 0.
    EXPECT_TRUE(editor_.DragAccepts(9, 3));
    EXPECT_TRUE(editor_.DragAccepts(9, -1));
    EXPECT_FALSE(editor_.DragAccepts(9, 9));
    EXPECT_FALSE(editor_.DragAccepts(9, 0));
    EXPECT_FALSE(editor_.DragAccepts(9, -2));
    EXPECT_FALSE(editor_.DragAccepts(0, 3));
    EXPECT_FALSE(editor_.DragAccepts(3, 4));
}

TEST_F(EditorTest, ALeadingBlockPutInGetsTheDefaultAddressesAndNeedsTheDialogAgain)
{
    state_.FMode = 1;
    state_.FIpSet = true;
    // Putting a leading block in sets FOSIndex and both capability flags, and it clears FIpSet so
    // the TCP/IP dialog has to be confirmed again. The plug-in's extra data then converts, with
    // result 0, into the default addresses checked below.
    ASSERT_TRUE(editor_.BlockItemClick(0, Ksm8));
    EXPECT_EQ(state_.FOSIndex, int(OsKsm8));
    EXPECT_TRUE(state_.FIpCapable);
    EXPECT_TRUE(state_.FRtuCapable);
    EXPECT_FALSE(state_.FIpSet);
    TMBData data{};
    const TOSParams& os = OsParams(OsKsm8);
    ASSERT_EQ(host_.FOSExtDataToMBData[OsKsm8](os.ExtParams, os.ExtSize, &data), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data.Ip1), 4), QByteArray("\xAC\x10\x00\x64", 4));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data.Mask1), 4), QByteArray("\xFF\xFF\x00\x00", 4));

    // Deleting it forgets the leading block's settings.
    state_.FIpSet = state_.FRtuChanged = true;
    // No answer is queued here, yet the delete goes through and all leading-block state is reset.
    ASSERT_TRUE(editor_.CardDel(0));
    EXPECT_EQ(state_.FOSIndex, -1);
    EXPECT_FALSE(state_.FIpCapable || state_.FIpSet || state_.FRtuCapable || state_.FRtuChanged);
}

TEST_F(EditorTest, TheTcpIpDialogOfTheLeadingBlocksPlugin)
{
    state_.FMode = 1;
    ASSERT_TRUE(editor_.BlockItemClick(0, Ksm8));
    state_.FModified = false;
    // The plug-in's own dialog, answered as a user would.
    const auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            if (ok) {
                dialog->findChild<QLineEdit*>("IpEdit1")->setText("192.168.3.7");
                dialog->findChild<QLineEdit*>("MaskEdit1")->setText("255.255.255.0");
                dialog->findChild<QLineEdit*>("RouterEdit1")->setText("192.168.3.1");
            }
            dialog->findChild<QPushButton*>(ok ? "OKButton" : "CancelButton")->click();
        });
    };
    QWidget host;
    answer(false);
    // Cancelling changes neither FIpSet nor FModified. Confirming copies the address into FMBData,
    // and ReconnectAddresses then lists it.
    EXPECT_FALSE(editor_.SetIP(&host));
    EXPECT_FALSE(state_.FIpSet || state_.FModified);

    answer(true);
    EXPECT_TRUE(editor_.SetIP(&host));
    EXPECT_TRUE(state_.FIpSet);
    EXPECT_TRUE(state_.FModified);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(state_.FMBData.Ip1), 4), QByteArray("\xC0\xA8\x03\x07", 4));
    EXPECT_EQ(editor_.ReconnectAddresses(), QStringList{"192.168.3.7"});
}

TEST_F(EditorTest, DeletingAllBlocks)
{
    // Each mode refills the line. The first AllCardDel is answered No and changes nothing, while
    // the second, with no answer queued, deletes.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        state_.FMode = mode;
        Put(0, Ksm8);
        Put(4, Kht7);
        editor_.RebuildEditTree();
        answers_ = {platform::IdNo};
        EXPECT_FALSE(editor_.AllCardDel());
        EXPECT_EQ(Types(), Line({{0, 6}, {4, 42}}));
        EXPECT_TRUE(editor_.AllCardDel());
        // The connected line keeps its leading block.
        EXPECT_EQ(Types(), mode == 2 ? Line({{0, 6}}) : Line({}));
        EXPECT_EQ(state_.FOSIndex, mode == 2 ? int(OsKsm8) : -1);
        EXPECT_TRUE(state_.FModified);
    }
}

TEST_F(EditorTest, SubnetMasksByAddressClass)
{
    struct Case { const char* ip; std::array<uint8_t, 4> mask; };
    const Case cases[] = {
        {"10.1.2.3", {255, 0, 0, 0}},      {"126.0.0.1", {255, 0, 0, 0}},      {"0.0.0.0", {255, 0, 0, 0}},
        {"127.0.0.1", {0, 0, 0, 0}},       {"128.0.0.1", {255, 255, 0, 0}},    {"191.255.0.1", {255, 255, 0, 0}},
        {"192.168.1.5", {255, 255, 255, 0}}, {"253.1.1.1", {255, 255, 255, 0}}, {"254.1.1.1", {0, 0, 0, 0}},
        {"255.255.255.255", {0, 0, 0, 0}}, {"1.2.3", {0, 0, 0, 0}},            {"300.1.1.1", {0, 0, 0, 0}},
        {"a.b.c.d", {0, 0, 0, 0}},         {"", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(SubnetMaskOf(c.ip), c.mask) << c.ip;

    struct Port { const char* name; int32_t number; };
    // Only COM1 to COM255 give their number, and every other name gives 1.
    for (const Port& p : {Port{"COM1", 1}, Port{"COM7", 7}, Port{"COM255", 255}, Port{"COM0", 1}, Port{"COM256", 1},
                          Port{"COMx", 1}, Port{"", 1}})
        EXPECT_EQ(ComPortNumber(p.name), p.number) << p.name;
}

TEST_F(EditorTest, EnteringTheConnectedLineOverTcpTakesItsAddress)
{
    struct Case { int32_t linkType; const char* ip; const char* mask; };
    const Case cases[] = {
        {300, "192.168.7.20", "\xFF\xFF\xFF\x00"},
        {300, "127.0.0.1", "\x00\x00\x00\x00"},
        {100, "192.168.7.20", "\xFF\xFF\x00\x00"},  // over Modbus RTU the block keeps its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ip);
        Put(0, Ksm8);
        Put(1, Kht7);
        state_.FOSIndex = OsKsm8;
        const TOSParams& os = OsParams(OsKsm8);
        TMBData defaults{};
        defaults.Size = sizeof defaults;
        std::memcpy(defaults.Mask1, "\xFF\xFF\x00\x00", 4);
        host_.FOSMBDataToExtData[OsKsm8](os.ExtParams, os.ExtSize, &defaults);
        state_.FModified = true;
        editor_.BeginDeviceMode();
        editor_.EnterDeviceMode(c.linkType, c.ip);
        EXPECT_EQ(state_.FMode, 2);
        EXPECT_TRUE(state_.FReconnect);
        EXPECT_FALSE(state_.FModified);
        EXPECT_FALSE(state_.FIpSet);
        EXPECT_TRUE(state_.FIpCapable);
        TMBData data{};
        host_.FOSExtDataToMBData[OsKsm8](os.ExtParams, os.ExtSize, &data);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(data.Mask1), 4), QByteArray(c.mask, 4));
        EXPECT_EQ(Types(), Line({{0, 6}, {1, 42}}));
    }
}

TEST_F(EditorTest, TheConfigurationWrite)
{
    struct Case {
        const char* name;
        // CardCount stands for no block in position 0.
        Card leader;  // CardCount: none
        int mode;
        bool reconnect;
        int32_t linkType;
        bool ipSet;
        bool rtuChanged;
        uint8_t newRtuAddr;
        bool serviceMode;
        std::vector<int32_t> loaded;
        // 1, 0 and -1 are the values the cases use for a confirmed, a cancelled and an unmade
        // dialog; result mirrors them.
        int dialog;  // what the upload dialog returns
        int result;
        QString box;
        bool ran;
        uint32_t mask;
        uint16_t blockType;
        uint8_t argNewRtuAddr;
        uint8_t linkAddrAfter;
    };
    const std::vector<int32_t> both = {kUploaderRtu, kUploaderTcp};
    const QString none = QStringLiteral("Загрузчики конфигурации не найдены.");
    // Mode 1 with a KSM-8 requires both FIpSet and FRtuChanged, and the box names whichever is
    // missing. The RTU-only KNO-5 passes 0xFF as the new address, and service mode replaces the
    // block type with 0xFFFF.
    const Case cases[] = {
        {"no leading block", CardCount, 1, false, 100, true, true, 1, false, both, 1, -1, {}, false, 0, 0, 0, 5},
        {"an RTU-only block from a file", Kno5, 1, false, 300, false, false, 1, false, both, 1, 1, {}, true, 2, 4,
         0xFF, 5},
        {"the dialog cancelled", Kno5, 1, false, 300, false, false, 1, false, both, 0, 0, {}, true, 2, 4, 0xFF, 5},
        {"the dialog not made", Kno5, 1, false, 300, false, false, 1, false, both, -1, -1, {}, true, 2, 4, 0xFF, 5},
        {"no uploader the block accepts", Kno5, 1, false, 300, false, false, 1, false, {kUploaderTcp}, 1, -1, none,
         false, 0, 0, 0, 5},
        {"the service display skips the type check", Kno5, 1, false, 300, false, false, 1, true, both, 1, 1, {}, true,
         2, 0xFFFF, 0xFF, 5},
        {"neither setting checked", Ksm8, 1, false, 100, false, false, 1, false, both, 1, 0,
         "Проверьте IP-адрес и Modbus RTU параметры ведущего блока.", false, 0, 0, 0, 5},
        {"the address not checked", Ksm8, 1, false, 100, false, true, 1, false, both, 1, 0,
         "Проверьте IP-адрес ведущего блока.", false, 0, 0, 0, 5},
        {"the Modbus parameters not checked", Ksm8, 1, false, 100, true, false, 1, false, both, 1, 0,
         "Проверьте Modbus RTU параметры ведущего блока.", false, 0, 0, 0, 5},
        {"both uploaders from a file", Ksm8, 1, false, 100, true, true, 17, false, both, 1, 1, {}, true, 3, 6, 17, 17},
        {"the connected line over Modbus RTU", Ksm8, 2, true, 100, true, true, 17, false, both, 1, 1, {}, true, 2, 6,
         17, 17},
        {"the connected line over Modbus TCP", Ksm8, 2, true, 300, true, true, 17, false, both, 1, 1, {}, true, 1, 6,
         17, 17},
        {"address 255 keeps the link's", Ksm8, 1, false, 100, true, true, 255, false, both, 1, 1, {}, true, 3, 6, 255,
         5},
        {"the link's uploader not loaded", Ksm8, 2, true, 300, true, true, 17, false, {kUploaderRtu}, 1, -1, none,
         false, 0, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is called again so every case starts from a fresh fixture inside this single test.
        SetUp();
        if (c.leader != CardCount) Put(0, c.leader);
        Put(1, Kht7);
        editor_.RebuildEditTree();
        state_.FMode = c.mode;
        state_.FReconnect = c.reconnect;
        state_.FIpSet = c.ipSet;
        state_.FRtuChanged = c.rtuChanged;
        state_.FNewRtuAddr = c.newRtuAddr;
        state_.FRS485Baud = 1;
        state_.FModified = true;
        host_.FUploaders.Count = int32_t(c.loaded.size());
        std::copy(c.loaded.begin(), c.loaded.end(), host_.FUploaders.Ids);

        bool ran = false;
        TUploadArgs seen;
        std::vector<uint8_t> image;
        // The runner stands for the upload dialog. It records its arguments, copies the first dump
        // buffer and returns the case's dialog value.
        const TUploadRunner run = [&](const TUploadArgs& args) {
            ran = true;
            seen = args;
            image.assign(args.Dump->Data[0], args.Dump->Data[0] + args.Dump->Size[0]);
            return c.dialog;
        };
        TUploadLink link{c.linkType, "COM4", 7, 5, "192.168.7.20"};
        uint8_t linkAddr = link.RtuAddr;
        // After a write that returns 1, linkAddr takes the new RTU address (17). The value 255
        // leaves the link's 5, as does any failure. FModified stays set unless the result is 1.
        EXPECT_EQ(editor_.UploadConfig(link, c.serviceMode, run, &linkAddr), c.result);
        EXPECT_EQ(Texts(), c.box.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.box});
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(linkAddr, c.linkAddrAfter);
        EXPECT_EQ(state_.FModified, c.result != 1);
        if (!ran) continue;
        EXPECT_EQ(seen.Mask, c.mask);
        EXPECT_EQ(seen.BlockType, c.blockType);
        EXPECT_EQ(seen.NewRtuAddr, c.argNewRtuAddr);
        EXPECT_EQ(seen.Table, &host_.FUploaders);
        EXPECT_EQ(seen.RtuAddr, 5);
        // "COM4" becomes port 4 through the same rule as ComPortNumber.
        EXPECT_EQ(seen.ComPort, 4);
        EXPECT_EQ(seen.BaudCode, 7);
        EXPECT_EQ(seen.IpAddr, "192.168.7.20");
        EXPECT_EQ(seen.RS485Baud, 1);
        // The image of one interface: the line status block after the addresses, the
        // leading block's type in its sixth word and the KHT-7 in position 1.
        ASSERT_EQ(image.size(), 288u);
        // Bytes 10 and 11 form the sixth word of the status block, and the leading block's type
        // sits in its second byte; byte 13 holds the KHT-7 type, 42, seen in the step table.
        const size_t status = 24;
        EXPECT_EQ(image[status + 10], 0);
        EXPECT_EQ(image[status + 11], host_.FCardParams[c.leader]->Type);
        EXPECT_EQ(image[status + 13], 42);
    }
    // The uploader table is put back to both ids, so the fixture ends with the list it began with.
    host_.FUploaders.Count = 2;
    host_.FUploaders.Ids[0] = kUploaderRtu;
    host_.FUploaders.Ids[1] = kUploaderTcp;
}

TEST_F(EditorTest, ReconnectTargets)
{
    struct Case { Card leader; QStringList addresses; };
    const Case cases[] = {
        {Ksm3_6, {"10.0.0.5", "10.1.0.5"}},
        {Ksm8, {"10.0.0.5"}},
        {Kno5, {}},
    };
    // Each Put replaces the previous leading block. Here a KSM-3-6 lists both addresses, a KSM-8
    // only the first, and a KNO-5 none.
    for (const Case& c : cases) {
        Put(0, c.leader);
        editor_.RebuildEditTree();
        std::memcpy(state_.FMBData.Ip1, "\x0A\x00\x00\x05", 4);
        std::memcpy(state_.FMBData.Ip2, "\x0A\x01\x00\x05", 4);
        EXPECT_EQ(editor_.ReconnectAddresses(), c.addresses);
    }
}

} // namespace
} // namespace cfgtest
