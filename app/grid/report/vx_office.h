#pragma once
// The office application (LibreOffice) that turns a written Office Open XML file into the
// older spreadsheet and word-processor formats.
#include <QString>
#include <functional>

class TvxOfficeApplication {
public:
    // Where the application's program is; empty when it is not installed. Tests put their
    // own finder here.
    static std::function<QString()> Locator;
    // How long the application may take to start, and then to finish, before it is stopped.
    static int TimeLimitMs;

    static QString Locate();
    // Converts source with the application's filter ("xls:MS Excel 97") and returns the file
    // it made, in source's folder (a private one of the caller's), where the application also
    // keeps a profile of its own so that a running instance of the user's is neither used nor
    // disturbed. The application runs as a child process while the event loop keeps turning,
    // under a busy dialog about target whose Cancel stops it (EvxAbort). Failures raise
    // EvxError.
    static QString Convert(const QString& program, const QString& source, const QString& filter,
                           const QString& target);
};
