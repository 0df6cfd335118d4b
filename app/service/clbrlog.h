#pragma once
// The calibration log: one Windows-1251 text file that every completed calibration or
// parameter change of a channel is appended to, with a header and a footer per connection.
#include "app/service/chanservice.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace service {

// A KAM-3 calibration's results, filled by the KAM-3 dialog and read only by LogClbrKAM3.
struct TClbrLogRecord {
    double ScanB = 0;      // slope before the calibration
    double ScanC = 0;      // offset before
    double ScanDelta = 0;  // largest relative error before, %
    double CalcB = 0;      // new slope
    double CalcC = 0;      // new offset
    double CalcDelta = 0;  // largest relative error with the new coefficients, %
    double PrevDate = 0;   // integer part: packed file date-time of the previous calibration
    double AdcMin = 0;
    double AdcMax = 0;
    double PhMin = 0;
    double PhMax = 0;
};

// Owned by the main window and used from its thread only. The file is opened on the first
// write and kept open, at its end, with an advisory write lock that stands for denying
// write access to others: a second program (or a second log object) holding the same name
// makes the log fall back to ZELKSetup1.rep, ZELKSetup12.rep, ... ZELKSetup123456789.rep.
// Numbers use the decimal separator of the default locale.
class TClbrLog {
public:
    using Clock = std::function<QDateTime()>;
    // Shows the log file to the user; a log without one only opens the file.
    using Viewer = std::function<void(const QString& fileName)>;

    // reportDir ends with '/'.
    explicit TClbrLog(QString reportDir, Clock clock = &QDateTime::currentDateTime, Viewer viewer = {});
    ~TClbrLog();
    TClbrLog(const TClbrLog&) = delete;
    TClbrLog& operator=(const TClbrLog&) = delete;

    // "ZELQSetup/" in the documents folder, else the program's folder, with a trailing '/'.
    static QString DefaultReportDir();

    // Opens the log unless it is open; true when it is open afterwards.
    bool OpenLog();
    // Appends the text; a log that cannot be opened or written is ignored.
    void WriteLogText(const QString& text);
    void CloseLog();

    // When a connection first reaches service mode.
    void WriteLogHeader(const QString& connectionText);
    // When a connection whose header was written ends: the channel entries since the
    // program started.
    void WriteLogFooter();

    // The entry writers each count one channel entry. The channel service records' Data
    // point to the records after the dialog; old are the records as read from the block.
    void LogClbrKAM3(const QString& chanCaption, const TClbrLogRecord& record);
    void LogClbrKAN3(const TKAN3ChanRecord& old, const _TKAN3prm& prm);
    void LogClbrKHT7(const TKHT7ChanRecord& old, const _TKHT7prm& prm);
    void LogClbrKWT7(const TKWT7ChanRecord& old, const _TKWT7prm& prm);
    // kind 0 KHT-7, 1 KWT-7; the parameters as read and as written.
    void LogCfgChan(int kind, const QString& caption, const QString& readText, const QString& writtenText);

    // Opens the log if it can and shows it, or the last name tried.
    void Report();

    const QString& ReportDir() const { return FReportDir; }
    const QString& LogFileName() const { return FLogFileName; }
    bool IsOpen() const { return FLogStream >= 0; }
    int LogChannelCount() const { return FLogChannelCount; }

private:
    QString Now() const;

    QString FReportDir;
    QString FLogFileName;
    int FLogStream = -1;
    int FLogChannelCount = 0;
    Clock FClock;
    Viewer FViewer;
};

} // namespace service
