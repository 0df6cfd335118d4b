/*
 * Builds the editor under test on a process-wide plug-in host with test-made leading-block
 * records, and records every message box and file dialog it raises. SetUp resets the line, state
 * and recordings, fixes the clock and header, and fills each plug-in's ExtParams with 0xEE. Tests
 * script answers_ and files_ beforehand; the hooks pop one entry per box or dialog, answering Yes
 * or an empty name when their queue is empty. Fixture members are declared in an order that builds
 * the state, host and line before the editor that is given them.
 */
#pragma once
// The configuration editor over the delivered block and leading-block plug-ins, with two
// leading blocks of TCP/IP models described by the test (no delivered plug-in describes them),
// and the platform's message boxes and file dialogs answered by the test.
#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <string>
#include <vector>

#include "app/main/config_editor.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "tests/plugin_exports.h"
#include "tests/qt_printers.h"

namespace cfgtest {

// Library indexes of the descriptions in load order, and of the leading-block plug-ins.
enum Card { Kno5, Kht7, Kdv31, Krs3_5, Ksm3_6, Ksm8, CardCount };
enum Os { OsKno5, OsKsm8, OsKsm3_6 };

// Leading-block record of the given type code; snprintf truncates the name to its field and always
// ends it with a terminating zero.
inline TCardParams LeadingCard(uint16_t type, const char* name)
{
    TCardParams card{};
    card.Type = type;
    card.Role = kRoleLeading;
    std::snprintf(card.Name, sizeof card.Name, "%s", name);
    std::snprintf(card.Description, sizeof card.Description, "Ведущий блок %s", name);
    return card;
}

// Installed in FCardFreeParams for the two records built here; it only clears the out pointer and
// returns 0, leaving the static records alone.
inline int32_t KeepRecord(TCardParams** params)
{
    *params = nullptr;
    return 0;
}

// Loaded on the first call only and shared by every test. The load order of the files gives the
// Card and Os indexes: four block libraries, then three leading-block plug-ins in the Os order.
// The two records appended after them take indexes 4 and 5, Ksm3_6 and Ksm8, which SetUp checks
// through CardCount.
inline TPluginHost& SharedHost()
{
    static TPluginHost host;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        std::vector<std::string> files;
        for (const char* name : {"ovkCard_KNO5", "ovkCard_KHT7", "ovkCard_KDV31", "ovkCard_KRS3_5", "ovkOS_RTU_kno5",
                                 "ovkOS_MBTCP_ksm8", "ovkOS_MBTCP2_ksm3_6"})
            files.push_back(pluginPath(name));
        host.LoadLibs(files);
        // Static, because the host keeps these pointers after this function returns.
        static TCardParams ksm3_6 = LeadingCard(5, "KSM-3-6");
        static TCardParams ksm8 = LeadingCard(6, "KSM-8");
        for (TCardParams* card : {&ksm3_6, &ksm8}) {
            host.FCardParams[host.FCardLibCount] = card;
            host.FCardFreeParams[host.FCardLibCount] = KeepRecord;
            ++host.FCardLibCount;
        }
        host.FUploaders.Count = 2;
        host.FUploaders.Ids[0] = kUploaderRtu;
        host.FUploaders.Ids[1] = kUploaderTcp;
    }
    return host;
}

struct Box {
    QString text;
    platform::MsgIcon icon;
};

class EditorTest : public ::testing::Test {
protected:
    // A failed count ASSERT ends SetUp early, before the hooks are installed.
    void SetUp() override
    {
        ASSERT_EQ(host_.FCardLibCount, int(CardCount));
        ASSERT_EQ(host_.FOSLibCount, 3);
        ResetLineSlots(line_);
        state_ = TConfigState{};
        boxes_.clear();
        dialogs_.clear();
        editor_.Clock = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); };
        editor_.Header = [](const QDateTime& when) {
            return TConfigFileHeader{"ZELKSetup", "2.0.0", when.toString("dd.MM.yyyy hh:mm:ss"), "PC", "user"};
        };
        for (int os = 0; os < host_.FOSLibCount; ++os)
            std::fill_n(host_.FOSParams[os]->ExtParams, host_.FOSParams[os]->ExtSize, 0xEE);
        platform::setMessageBoxHook([this](const QString&, const QString& text, platform::MsgIcon icon,
                                           platform::MsgButtons) {
            boxes_.push_back({text, icon});
            // With no scripted answer, each box is answered Yes.
            if (answers_.empty()) return int(platform::IdYes);
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
        platform::setFileDialogHook([this](const platform::FileDialogOptions& options) {
            dialogs_.push_back(options);
            // An empty name is what the editor receives on Cancel.
            if (files_.empty()) return QString();
            const QString name = files_.front();
            files_.pop_front();
            return name;
        });
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so they are removed before it is destroyed.
        platform::setMessageBoxHook({});
        platform::setFileDialogHook({});
    }

    // Positions 0..15 as block type codes.
    std::vector<int> Types() const
    {
        std::vector<int> types;
        for (const TLineSlot& slot : line_) types.push_back(slot.Type);
        return types;
    }
    void Put(int position, Card card)
    {
        // Each slot keeps its position, the type code from the host record, and the Card index.
        line_[position] = TLineSlot{position, host_.FCardParams[card]->Type, card};
    }
    const TOSParams& OsParams(Os os) const { return *host_.FOSParams[os]; }
    std::vector<QString> Texts() const
    {
        std::vector<QString> texts;
        for (const Box& box : boxes_) texts.push_back(box.text);
        return texts;
    }

    TPluginHost& host_ = SharedHost();
    TLineSlot line_[kLinePositions];
    TConfigState state_;
    // Declared after state_, host_ and line_, so those exist when the editor is constructed with
    // them.
    TConfigEditor editor_{state_, host_, line_};
    std::vector<Box> boxes_;
    std::deque<int> answers_;
    std::vector<platform::FileDialogOptions> dialogs_;
    std::deque<QString> files_;
};

} // namespace cfgtest
