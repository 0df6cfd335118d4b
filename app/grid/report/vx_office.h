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
    // How long one conversion may take before the application is stopped.
    static int TimeLimitMs;

    static QString Locate();
    // Converts source into target with the application's filter ("xls:MS Excel 97"), in a
    // private user profile so that a running instance of the user's is neither used nor
    // disturbed. Failures raise EvxError.
    static void Convert(const QString& program, const QString& source, const QString& filter, const QString& target);
};
