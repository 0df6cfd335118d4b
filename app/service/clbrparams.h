#pragma once
// Where the calibration dialogs keep their parameters: the program's settings key (each block
// kind a section of it) or a parameter file the user picks (an INI file with the same sections
// and keys), and the two parameters every calibration dialog shares.
#include <QString>
#include <memory>
#include <optional>

#include "common/inifile.h"

class QWidget;

namespace platform {
class SettingsStore;
}

namespace service {

class TClbrParamStore {
public:
    // An empty name is the settings key, any other a parameter file, read at once (a missing
    // file reads as empty).
    explicit TClbrParamStore(const QString& fileName = {});
    ~TClbrParamStore();
    TClbrParamStore(const TClbrParamStore&) = delete;
    TClbrParamStore& operator=(const TClbrParamStore&) = delete;

    // False once the load has failed: the file could not be read, or a real in the settings
    // was stored in another form than its 8 bytes. Every parameter of the dialog then keeps
    // its default, whatever was read before or after.
    bool LoadOk() const { return loadOk_; }

    // Integers: in the settings a number, in a file decimal text or hexadecimal after "0x";
    // anything else, or a missing value, gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue);
    // Reals: in the settings 8 bytes (IEEE 754 double), in a file decimal text with the
    // locale's separator; a missing value or (in a file) no number gives the default.
    double ReadFloat(const QString& section, const QString& key, double defaultValue);

    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteFloat(const QString& section, const QString& key, double value);
    // Writes the file (keys not written are kept, a missing file is made) or the settings;
    // false when that failed.
    bool Save();

private:
    QString fileName_;
    std::unique_ptr<platform::SettingsStore> settings_;  // null for a file
    common::TIniFile ini_;
    bool fileReadable_ = true;
    bool loadOk_ = true;
};

// The shortest decimal text that reads back as the same value, with the locale's separator.
QString FloatToStr(double value);
// A finite decimal number typed with the locale's separator; empty when it is none.
std::optional<double> StrToFloat(const QString& text);

// A dialog's load from the settings (empty name) or a file: read takes every key of its section
// in order into a copy of the defaults, and that copy counts only when the load did not fail.
template <typename TParams, typename TRead>
TParams LoadClbrParams(const QString& fileName, const TParams& defaults, TRead read)
{
    TClbrParamStore store(fileName);
    TParams params = defaults;
    read(store, params);
    return store.LoadOk() ? params : defaults;
}

// A dialog's save; false when it failed, which changed nothing.
template <typename TWrite>
bool SaveClbrParams(const QString& fileName, TWrite write)
{
    TClbrParamStore store(fileName);
    write(store);
    return store.Save();
}

// MaxDelta (permitted relative error, %) and MaxScanTime (ms), with the defaults of a section.
struct TClbrCommonParams {
    double MaxDelta = 0.1;
    int MaxScanTime = 15000;

    bool operator==(const TClbrCommonParams&) const = default;

    // "KAM-3", "KHT-7", "KWT-7": 0.1 and 15000; "KAN-3": 0.15 and 5000.
    static TClbrCommonParams Defaults(const QString& section);
    // Both keys, MaxDelta first.
    void Read(TClbrParamStore& store, const QString& section);
    void Write(TClbrParamStore& store, const QString& section) const;

    // The load and save of a section holding only these two keys.
    static TClbrCommonParams Load(const QString& fileName, const QString& section);
    bool Save(const QString& fileName, const QString& section) const;
};

// The file dialogs of the calibration dialogs' LoadParam and SaveParam actions: the chosen
// parameter file, or an empty text when the user cancelled.
QString OpenClbrParamFile(QWidget* parent);
QString SaveClbrParamFile(QWidget* parent);
// "Не удается открыть файл " with the name and ".", as the configuration files say it.
void ShowParamFileNotWritten(QWidget* parent, const QString& fileName);

} // namespace service
