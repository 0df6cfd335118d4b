#pragma once
// What the busy dialog of a long export decides without its widgets: its texts, the line
// that names the file being made, and that the work is stopped once, on the first Cancel.
#include <QString>

struct TvxBusyTexts {
    static inline const QString Caption = QStringLiteral("Экспорт");
    // %1: the name of the file, without its folder.
    static inline const QString Text = QStringLiteral("Идет сохранение файла \"%1\"...");
    static inline const QString Cancel = QStringLiteral("Отмена");
};

class TvxBusyRules {
public:
    // The line of the dialog for the file at fileName; the folder would only make it wide.
    static QString Text(const QString& fileName);

    // The user's Cancel: true when the work is to be stopped now, false when it already is.
    bool Cancel();
    bool Cancelled() const { return cancelled_; }
    bool CancelEnabled() const { return !cancelled_; }

private:
    bool cancelled_ = false;
};
