#pragma once
// The commands of the main window: one table of captions, hints, images and shortcuts.
#include <QKeySequence>
#include <QString>
#include <array>

enum class TMainAction {
    TransStart,
    TransStop,
    ClbrChan,
    CfgChan,
    SetValue,
    Report,
    EditConfig,
    SetIP,
    SetRtuParam,
    SaveConfig,
    CardUp,
    CardDown,
    CardDel,
    AllCardDel,
    FileNewConfig,
    FileLoadConfig,
    FileSaveConfig,
    FileSaveAs,
    FileCloseConfig,
    ImportConfig,
    ExportConfig,
};
inline constexpr int kMainActionCount = int(TMainAction::ExportConfig) + 1;

struct TMainActionInfo {
    TMainAction Action;
    const char* Name;       // object name, as the handlers are named
    QString Caption;
    QString ShortHint;      // empty: the action has the long hint alone
    QString LongHint;       // what the status bar shows
    int Image;              // tool-bar image, -1 none
    QKeySequence Shortcut;
};

const std::array<TMainActionInfo, kMainActionCount>& MainActionTable();
const TMainActionInfo& MainActionInfo(TMainAction action);
// The hint as the class library keeps it: the short hint, "|" and the long hint.
QString MainActionHint(const TMainActionInfo& info);
// The long part of a hint: the text after "|", or the whole hint.
QString LongHintOf(const QString& hint);
// The short part of a hint: the text before "|", or the whole hint.
QString ShortHintOf(const QString& hint);
